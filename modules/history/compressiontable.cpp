/*
 * Keeps one compression setting per tag in a database table whose name is derived from a history
 * table's. The statements take their columns from one shared list, and the connection's driver
 * quotes the identifiers. Loading passes rows through a reader that checks type, length and the
 * setting's own rules before anything reaches the caller; saving applies the same rules before it
 * writes. The table must exist before a load or save, which is what the create step is for.
 * Failures come back as false with a text naming the table, or the tag and column.
 */
#include "history/compressiontable_p.h"

#include <QMetaType>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace kelvora::history {

namespace {

// The columns in the order the statements name them.
const char *const columnNames[] = {"tag",      "method",    "deviation",    "percent",
                                   "span_low", "span_high", "min_interval", "max_interval"};
// The column positions are also written as plain numbers in RowReader::read and
// CompressionTable::create, and save binds its values in this order. A column added or moved in
// the list has to be changed in those places too.
constexpr int columnCount = int(sizeof(columnNames) / sizeof(columnNames[0]));
constexpr int longestMethod = 32;

// The driver picks the quoting its database expects, so the names are not left to clash with SQL
// keywords.
QString quotedField(const QSqlDatabase &db, const char *name)
{
    return db.driver()->escapeIdentifier(QString::fromLatin1(name), QSqlDriver::FieldName);
}

QString fieldList(const QSqlDatabase &db)
{
    QStringList names;
    for (const char *name : columnNames)
        names.append(quotedField(db, name));
    return names.join(QStringLiteral(", "));
}

// The fields of a read, in the order of columnNames: the tag and the method cut in the
// database at one character past their longest accepted length, so that a damaged row cannot
// make a read hold more than a bounded text.
QString selectList(const QSqlDatabase &db)
{
    QStringList names;
    for (int i = 0; i < columnCount; ++i) {
        const QString field = quotedField(db, columnNames[i]);
        // 0 stands for a column that is read whole. For the method, 32 becomes substr(field, 1,
        // 33): a 33rd character is enough for RowReader::text to see that the stored text is too
        // long, without fetching the rest.
        const int longest = i == 0 ? CompressionTable::maxTagLength : (i == 1 ? longestMethod : 0);
        names.append(longest > 0 ? QStringLiteral("substr(%1, 1, %2)").arg(field).arg(longest + 1)
                                 : field);
    }
    return names.join(QStringLiteral(", "));
}

// Returns false in every case, so a caller can report and leave in one return statement. A null
// error drops the message.
bool failed(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

bool failedQuery(QString *error, const QString &what, const QSqlQuery &query)
{
    // Both texts go into a single arg call, so a "%1" inside the first is not taken for a place
    // marker when the second is filled in.
    return failed(error, QStringLiteral("%1: %2").arg(what, query.lastError().text()));
}

// The whole number a column holds: an integer, or a text or a real that is exactly one.
bool integerOf(const QVariant &value, qint64 *number)
{
    bool ok = false;
    if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Float) {
        const double real = value.toDouble();
        // The bounds lie just inside the range of qint64 (about 9.22e18), so the cast below cannot
        // overflow. Written as a negated range test, the condition also rejects NaN, which fails
        // both comparisons. 2.0 passes as 2, while 2.5 differs from its truncated value and is
        // refused.
        if (!(real >= -9.2e18 && real <= 9.2e18) || std::trunc(real) != real)
            return false;
        *number = qint64(real);
        return true;
    }
    *number = value.toString().toLongLong(&ok);
    return ok;
}

// The finite number a column holds.
bool realOf(const QVariant &value, double *number)
{
    bool ok = false;
    const double real = value.userType() == QMetaType::QString ? value.toString().toDouble(&ok)
                                                               : value.toDouble(&ok);
    // A conversion can succeed and still give NaN or infinity, so ok alone is not enough.
    if (!ok || !std::isfinite(real))
        return false;
    *number = real;
    return true;
}

// Reads one row of a query whose fields are in the order of columnNames, with the tag and
// method cut at one character past their longest accepted length.
class RowReader
{
public:
    // Keeps a reference, so the query must outlive the reader, and it must stand on a row whenever
    // read is called.
    explicit RowReader(const QSqlQuery &query) : query(query) {}

    bool read(QString *tag, MHistoryCompression *compression, QString *error);

private:
    const QSqlQuery &query;
    // The tag of the row being read, kept as a member so that fail can name it for the later
    // columns.
    QString rowTag;

    bool fail(QString *error, int column, const QString &why) const;
    bool text(int column, int longest, QString *out, QString *error) const;
    bool real(int column, double *out, QString *error) const;
    bool integer(int column, qint64 *out, QString *error) const;
};

bool RowReader::fail(QString *error, int column, const QString &why) const
{
    constexpr int shown = 40;
    // Shortens the tag for the message: one of 50 characters shows its first 40 and then "...".
    const QString tag = rowTag.size() > shown ? rowTag.left(shown) + QLatin1String("...") : rowTag;
    return failed(error, QStringLiteral("tag \"%1\", column %2: %3")
                             .arg(tag, QString::fromLatin1(columnNames[column]), why));
}

bool RowReader::text(int column, int longest, QString *out, QString *error) const
{
    const QVariant value = query.value(column);
    if (value.isNull())
        return fail(error, column, QStringLiteral("no value"));
    *out = value.toString();
    // The text is already in out at this point, so an overlong tag can still be named, shortened,
    // in its own error message.
    if (out->size() > longest)
        return fail(error, column, QStringLiteral("longer than %1 characters").arg(longest));
    return true;
}

bool RowReader::real(int column, double *out, QString *error) const
{
    const QVariant value = query.value(column);
    if (value.isNull())
        return fail(error, column, QStringLiteral("no value"));
    if (!realOf(value, out))
        return fail(error, column,
                    QStringLiteral("\"%1\" is not a finite number").arg(value.toString()));
    return true;
}

bool RowReader::integer(int column, qint64 *out, QString *error) const
{
    const QVariant value = query.value(column);
    if (value.isNull())
        return fail(error, column, QStringLiteral("no value"));
    if (!integerOf(value, out))
        return fail(error, column,
                    QStringLiteral("\"%1\" is not a whole number").arg(value.toString()));
    return true;
}

// Reads and checks the columns from left to right and stops at the first failure. The setting is
// built in a local, so tag and compression keep their old contents unless the whole row is
// accepted.
bool RowReader::read(QString *tag, MHistoryCompression *compression, QString *error)
{
    // Without this, a missing tag would be reported under the tag of the row before it.
    rowTag.clear();
    QString methodText;
    double deviation = 0.0;
    double low = 0.0;
    double high = 0.0;
    qint64 percent = 0;
    qint64 minimum = 0;
    qint64 maximum = 0;
    if (!text(0, CompressionTable::maxTagLength, &rowTag, error) ||
        !text(1, longestMethod, &methodText, error) || !real(2, &deviation, error) ||
        !integer(3, &percent, error) || !real(4, &low, error) || !real(5, &high, error) ||
        !integer(6, &minimum, error) || !integer(7, &maximum, error))
        return false;
    MHistoryCompression::Method method = MHistoryCompression::None;
    if (!MHistoryCompression::methodFromName(methodText, &method))
        return fail(
            error, 1,
            QStringLiteral("\"%1\" is none of none, deadband, swinging-door").arg(methodText));
    // The column is a small integer that can hold other numbers; these are refused instead of
    // being read as true.
    if (percent != 0 && percent != 1)
        return fail(error, 3, QStringLiteral("%1 is neither 0 nor 1").arg(percent));
    MHistoryCompression setting;
    setting.setMethod(method);
    setting.setDeviation(deviation);
    setting.setPercent(percent == 1);
    setting.setSpan(low, high);
    setting.setMinInterval(minimum);
    setting.setMaxInterval(maximum);
    QString why;
    if (!setting.isValid(&why)) {
        // The rule that failed names its setting; the column is the one the setting is in.
        int column = 2;
        // This relies on the wording of the messages from isValid. A span failure is reported at
        // span_low, whichever end is wrong, and a text with none of these beginnings falls to the
        // deviation column.
        if (why.startsWith(QLatin1String("span")))
            column = 4;
        else if (why.startsWith(QLatin1String("min interval")))
            column = 6;
        else if (why.startsWith(QLatin1String("max interval")))
            column = 7;
        return fail(error, column, why);
    }
    *tag = rowTag;
    *compression = setting;
    return true;
}

} // namespace

CompressionTable::CompressionTable(const QString &historyTable) : historyTable(historyTable) {}

// The bare name, as used in messages; the statements quote it through escapeIdentifier first.
QString CompressionTable::name() const
{
    return historyTable + QLatin1String("_compression");
}

// An existing table is left as it is, and its columns are not compared with these. The primary key
// on the tag is what the ON CONFLICT clause in save depends on.
bool CompressionTable::create(QSqlDatabase &db, QString *error) const
{
    const QString statement =
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2 TEXT PRIMARY KEY, %3 TEXT NOT NULL, "
                       "%4 DOUBLE PRECISION NOT NULL, %5 SMALLINT NOT NULL, "
                       "%6 DOUBLE PRECISION NOT NULL, %7 DOUBLE PRECISION NOT NULL, "
                       "%8 BIGINT NOT NULL, %9 BIGINT NOT NULL)")
            .arg(db.driver()->escapeIdentifier(name(), QSqlDriver::TableName),
                 quotedField(db, columnNames[0]), quotedField(db, columnNames[1]),
                 quotedField(db, columnNames[2]), quotedField(db, columnNames[3]),
                 quotedField(db, columnNames[4]), quotedField(db, columnNames[5]),
                 quotedField(db, columnNames[6]), quotedField(db, columnNames[7]));
    QSqlQuery query(db);
    if (!query.exec(statement))
        return failedQuery(error, QStringLiteral("cannot make the table %1").arg(name()), query);
    return true;
}

// Reads the whole table or nothing: one bad row, too many rows or a database error gives false and
// leaves settings unchanged.
bool CompressionTable::load(QSqlDatabase &db, QHash<QString, MHistoryCompression> *settings,
                            QString *error) const
{
    const QString tagField = quotedField(db, columnNames[0]);
    QSqlQuery query(db);
    // Set before the query runs, so that rows already passed need not be kept in memory.
    query.setForwardOnly(true);
    // The limit is one row more than is accepted, which is enough to tell a full table from an
    // overfull one. With the order by tag, the first bad row in that order is the one reported.
    const QString statement =
        QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 LIMIT %4")
            .arg(selectList(db), db.driver()->escapeIdentifier(name(), QSqlDriver::TableName),
                 tagField)
            .arg(maxTags + 1);
    if (!query.exec(statement))
        return failedQuery(error, QStringLiteral("cannot read the table %1").arg(name()), query);
    QHash<QString, MHistoryCompression> read;
    RowReader reader(query);
    while (query.next()) {
        // Checked before the insert: reaching this with maxTags entries means that one more row
        // has arrived.
        if (read.size() == maxTags)
            return failed(
                error,
                QStringLiteral("the table %1 holds more than %2 tags").arg(name()).arg(maxTags));
        QString tag;
        MHistoryCompression compression;
        if (!reader.read(&tag, &compression, error))
            return false;
        read.insert(tag, compression);
    }
    // next() returns false both at the end and on an error, so a read that broke off must be told
    // apart here before the partial result is handed over.
    if (query.lastError().isValid())
        return failedQuery(error, QStringLiteral("cannot read the table %1").arg(name()), query);
    *settings = read;
    return true;
}

// True with found false means that the tag has no setting; false means that the read failed. The
// compression is written only when found becomes true.
bool CompressionTable::load(QSqlDatabase &db, const QString &tag, MHistoryCompression *compression,
                            bool *found, QString *error) const
{
    *found = false;
    // save refuses tags of this length, so the answer is "not found" without a query.
    if (tag.size() > maxTagLength)
        return true;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString statement =
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
            .arg(selectList(db), db.driver()->escapeIdentifier(name(), QSqlDriver::TableName),
                 quotedField(db, columnNames[0]));
    if (!query.prepare(statement))
        return failedQuery(error, QStringLiteral("cannot read the table %1").arg(name()), query);
    query.addBindValue(tag);
    if (!query.exec())
        return failedQuery(error, QStringLiteral("cannot read the table %1").arg(name()), query);
    // No row is an ordinary result unless the query also carries an error.
    if (!query.next())
        return query.lastError().isValid()
                   ? failedQuery(error, QStringLiteral("cannot read the table %1").arg(name()),
                                 query)
                   : true;
    QString readTag;
    RowReader reader(query);
    if (!reader.read(&readTag, compression, error))
        return false;
    *found = true;
    return true;
}

// Inserts the setting, or replaces the one the tag already has, in a single statement. The tag and
// the setting are checked first with the limits that loading applies, because one row that
// RowReader refuses makes the load of the whole table fail.
bool CompressionTable::save(QSqlDatabase &db, const QString &tag,
                            const MHistoryCompression &compression, QString *error) const
{
    if (tag.isEmpty())
        return failed(error, QStringLiteral("an empty tag has no compression setting"));
    if (tag.size() > maxTagLength)
        return failed(error, QStringLiteral("tag \"%1...\" is longer than %2 characters")
                                 .arg(tag.left(40))
                                 .arg(maxTagLength));
    QString why;
    if (!compression.isValid(&why))
        return failed(error, QStringLiteral("tag \"%1\": %2").arg(tag, why));
    QStringList updates;
    // Starts at 1 because column 0 is the tag, the key the conflict is found on. Both markers take
    // the same field, so the method column becomes method = excluded.method, with excluded
    // standing for the row that could not be inserted.
    for (int i = 1; i < columnCount; ++i)
        updates.append(QStringLiteral("%1 = excluded.%1").arg(quotedField(db, columnNames[i])));
    const QString statement =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                       "ON CONFLICT (%3) DO UPDATE SET %4")
            .arg(db.driver()->escapeIdentifier(name(), QSqlDriver::TableName), fieldList(db),
                 quotedField(db, columnNames[0]), updates.join(QStringLiteral(", ")));
    QSqlQuery query(db);
    if (!query.prepare(statement))
        return failedQuery(error, QStringLiteral("cannot write the table %1").arg(name()), query);
    // The values are bound by position, so this order must match fieldList.
    query.addBindValue(tag);
    query.addBindValue(MHistoryCompression::methodName(compression.method()));
    query.addBindValue(compression.deviation());
    // Stored as 1 or 0, the two values RowReader::read accepts.
    query.addBindValue(compression.isPercent() ? 1 : 0);
    query.addBindValue(compression.spanLow());
    query.addBindValue(compression.spanHigh());
    query.addBindValue(compression.minInterval());
    query.addBindValue(compression.maxInterval());
    if (!query.exec())
        return failedQuery(error, QStringLiteral("cannot write the table %1").arg(name()), query);
    return true;
}

} // namespace kelvora::history
