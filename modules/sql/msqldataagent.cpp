#include "msqldataagent.h"

#include "sqlcolumns_p.h"
#include "sqlconnection_p.h"
#include "sqlrows_p.h"
#include "sqlstatement_p.h"
#include "sqlvalues_p.h"

#include "internal/qtcompat_p.h"

#include <datamodel/mdatafieldtype.h>
#include <datamodel/mdataobject.h>
#include <datamodel/mdataset.h>
#include <datamodel/mdatatype.h>

#include <QAtomicInt>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The PostgreSQL channel on which every write names its table.
const char changeChannel[] = "kelvora_table_change";
// The dynamic properties through which a data set remembers what filled it.
const char queryProperty[] = "kelvoraSqlQuery";
const char fieldsProperty[] = "kelvoraSqlFields";

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("kelvora-sql-%1").arg(counter.fetchAndAddRelaxed(1));
}

bool isSelect(const QString &query)
{
    const QString start = query.trimmed().left(7).toLower();
    return start.startsWith(QLatin1String("select")) || start.startsWith(QLatin1String("with")) ||
           start.startsWith(QLatin1String("values"));
}

// Converts `value` in place to the value-type code `valueType` as stored files carry it.
bool toValueType(QVariant &value, int valueType)
{
    QString why;
    return kelvora::sql::convertToType(value, kelvora::internal::typeIdFromQt5Number(valueType),
                                       why);
}

// A time limit in milliseconds for messages.
QString limitText(int milliseconds)
{
    if (milliseconds % 1000 == 0)
        return QStringLiteral("%1 s").arg(milliseconds / 1000);
    return QStringLiteral("%1 ms").arg(milliseconds);
}

// PostgreSQL's connect_timeout: whole seconds, at least 2 (libpq takes less as 2).
int postgresConnectSeconds(int milliseconds)
{
    return std::max(2, (milliseconds + 999) / 1000);
}

// The value to bind for `value` on the backend, or false with `why` for one the backend
// would not store as it is: SQLite keeps NaN as NULL and -0.0 as 0, and Qt's PostgreSQL
// driver sends -0.0 as 0, which a text "-0" avoids.
bool storableValue(const QVariant &value, bool sqlite, QVariant &bound, QString &why)
{
    bound = value;
    if (value.userType() != QMetaType::Double && value.userType() != QMetaType::Float)
        return true;
    const double x = value.toDouble();
    const bool negativeZero = x == 0.0 && std::signbit(x);
    if (sqlite && std::isnan(x)) {
        why = QStringLiteral("NaN, which SQLite would read back as NULL");
        return false;
    }
    if (sqlite && negativeZero) {
        why = QStringLiteral("-0.0, which SQLite would read back as 0");
        return false;
    }
    if (negativeZero)
        bound = QStringLiteral("-0");
    return true;
}

MDataFieldType *newField(const SqlColumn &column)
{
    auto *field = new MDataFieldType;
    field->name = column.name;
    field->alias = column.name;
    field->typeName = column.declaredType;
    field->valueTypeId = column.valueType;
    field->size = column.size;
    field->isKey = column.primaryKey;
    return field;
}

// The names of the fields of `type`, for messages.
QString fieldNames(MDataType &type)
{
    QStringList names;
    for (int i = 0; i < type.FieldNum(); ++i) {
        if (const MDataFieldType *field = type.FieldAt(i))
            names.append(field->name);
    }
    return names.join(QLatin1String(", "));
}

QString unsupportedType(const SqlColumn &column, const QString &table)
{
    return QStringLiteral("column '%1' of table '%2' has the type '%3', which no value type "
                          "holds (supported: integers, boolean, floating point and numeric, "
                          "text, binary, date, time, timestamp)")
        .arg(column.name, table, column.declaredType);
}

} // namespace

struct MSqlDataAgent::Private
{
    QString connectionName;
    QString connectionText;
    SqlConnectionSettings settings;
    QString error;
    bool suspect = false;
    bool readOnly = false;
    int connectTimeoutMs = 3000;
    int statementTimeoutMs = 30000;

    bool isSqlite() const { return settings.isSqlite(); }

    // True while readRows hands rows to its handler.
    bool readingRows = false;

    QSqlDatabase db() const { return QSqlDatabase::database(connectionName, false); }

    QString quoted(const QString &name, QSqlDriver::IdentifierType kind) const
    {
        return db().driver()->escapeIdentifier(name, kind);
    }

    QString withoutPassword(QString text) const
    {
        if (!settings.password.isEmpty())
            text.replace(settings.password, QStringLiteral("***"));
        return text;
    }
};

// One column of a result bound to a field of the set's data type.
struct ResultColumn
{
    int column;
    int field;
    // The running Qt's type id of the field's value type.
    int typeId;
};

// What a read runs and how its result's columns bind to the set's fields.
struct MSqlDataAgent::Read
{
    QString statement;
    QString tableName;
    SqlTable table;
    std::unique_ptr<kelvora::sql::RowStream> rows;
    QSqlRecord record;
    QVector<ResultColumn> bound;
    // The position in `bound` of the primary key, or -1.
    int keyColumn = -1;
};

MSqlDataAgent::MSqlDataAgent(QObject *parent) : QObject(parent), d(new Private) {}

MSqlDataAgent::~MSqlDataAgent()
{
    closeConnection();
}

bool MSqlDataAgent::fail(const QString &message)
{
    d->error = d->withoutPassword(message);
    d->suspect = true;
    return false;
}

QString MSqlDataAgent::errorString() const
{
    return d->error;
}

QSqlDatabase MSqlDataAgent::database() const
{
    return d->connectionName.isEmpty() ? QSqlDatabase() : d->db();
}

bool MSqlDataAgent::isPostgres() const
{
    return !d->connectionName.isEmpty() && d->settings.driver == QLatin1String("QPSQL");
}

void MSqlDataAgent::setReadOnly(bool readOnly)
{
    d->readOnly = readOnly;
}

bool MSqlDataAgent::isReadOnly() const
{
    return d->readOnly;
}

void MSqlDataAgent::setConnectTimeout(int milliseconds)
{
    d->connectTimeoutMs = std::max(1, milliseconds);
}

int MSqlDataAgent::connectTimeout() const
{
    return d->connectTimeoutMs;
}

void MSqlDataAgent::setStatementTimeout(int milliseconds)
{
    d->statementTimeoutMs = std::max(1, milliseconds);
}

int MSqlDataAgent::statementTimeout() const
{
    return d->statementTimeoutMs;
}

namespace {

// The connect_timeout the connection text gives, in `value`; false when it gives none.
bool textConnectTimeout(const SqlConnectionSettings &settings, QString &value)
{
    const QString key = QStringLiteral("connect_timeout=");
    const QStringList options = settings.options.split(QLatin1Char(';'));
    for (const QString &option : options) {
        if (option.startsWith(key)) {
            value = option.mid(key.size());
            return true;
        }
    }
    return false;
}

// The PostgreSQL connect time limit in effect, as an error names it: the text's own
// connect_timeout (libpq waits without end for 0 or less and takes 1 as 2), or the agent's.
QString connectLimitText(const SqlConnectionSettings &settings, int connectMs)
{
    QString given;
    if (!textConnectTimeout(settings, given)) {
        return QStringLiteral("connect time limit %1")
            .arg(limitText(1000 * postgresConnectSeconds(connectMs)));
    }
    bool ok = false;
    const int seconds = given.trimmed().toInt(&ok);
    if (!ok)
        return QStringLiteral("connect_timeout '%1' of the connection text").arg(given);
    if (seconds <= 0)
        return QStringLiteral("no connect time limit: connect_timeout=%1").arg(seconds);
    return QStringLiteral("connect time limit %1 s").arg(std::max(2, seconds));
}

// The driver's connection options for `settings`: the text's own, then the time limits
// (PostgreSQL's connect limit unless the text gives one) and SQLite's read-only mode.
QString connectOptions(const SqlConnectionSettings &settings, bool readOnly, int connectMs,
                       int statementMs)
{
    QStringList options;
    if (!settings.options.isEmpty())
        options.append(settings.options);
    if (settings.isSqlite()) {
        options.append(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(statementMs));
        if (readOnly)
            options.append(QStringLiteral("QSQLITE_OPEN_READONLY"));
    } else if (QString given; !textConnectTimeout(settings, given)) {
        options.append(QStringLiteral("connect_timeout=%1").arg(postgresConnectSeconds(connectMs)));
    }
    return options.join(QLatin1Char(';'));
}

bool isMemoryDatabase(const QString &name)
{
    return name == QLatin1String(":memory:");
}

} // namespace

bool MSqlDataAgent::Connect(const QString &sConnection)
{
    closeConnection();
    QString error;
    SqlConnectionSettings settings;
    if (!parseConnectionText(sConnection, settings, error))
        return fail(error);
    if (!QSqlDatabase::isDriverAvailable(settings.driver)) {
        return fail(QStringLiteral("cannot open %1: the Qt SQL driver %2 is not installed")
                        .arg(settings.displayText, settings.driver));
    }
    // An agent that only reads never makes the file it was given.
    if (d->readOnly && settings.isSqlite() && !isMemoryDatabase(settings.databaseName) &&
        !QFileInfo(settings.databaseName).isFile()) {
        return fail(QStringLiteral("no SQLite database file '%1'").arg(settings.databaseName));
    }
    d->settings = settings;
    d->connectionText = sConnection;
    d->connectionName = nextConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(settings.driver, d->connectionName);
        db.setDatabaseName(settings.databaseName);
        db.setHostName(settings.host);
        db.setPort(settings.port);
        db.setUserName(settings.user);
        db.setPassword(settings.password);
        db.setConnectOptions(
            connectOptions(settings, d->readOnly, d->connectTimeoutMs, d->statementTimeoutMs));
    }
    if (!openConnection()) {
        const QString why = d->error;
        closeConnection();
        return fail(why);
    }
    sourceName = settings.displayText;
    d->suspect = false;
    return true;
}

bool MSqlDataAgent::openConnection()
{
    QSqlDatabase db = d->db();
    if (!db.open()) {
        const QString limit =
            d->isSqlite()
                ? QString()
                : QStringLiteral(" (%1)").arg(connectLimitText(d->settings, d->connectTimeoutMs));
        return fail(QStringLiteral("cannot connect to %1%2: %3")
                        .arg(d->settings.displayText, limit, db.lastError().text().trimmed()));
    }
    if (db.driverName() != QLatin1String("QPSQL"))
        return true;
    QSqlDriver *driver = db.driver();
    driver->subscribeToNotification(QLatin1String(changeChannel));
    disconnect(driver, nullptr, this, nullptr);
    connect(
        driver,
        QOverload<const QString &, QSqlDriver::NotificationSource, const QVariant &>::of(
            &QSqlDriver::notification),
        this,
        [this](const QString &, QSqlDriver::NotificationSource source, const QVariant &payload) {
            if (source == QSqlDriver::OtherSource)
                emit tableChanged(payload.toString());
        });
    return configureSession();
}

// The statement time limit and, for an agent that only reads, a session whose transactions
// are read-only, checked with the server.
bool MSqlDataAgent::configureSession()
{
    QSqlQuery query(d->db());
    QStringList statements{QStringLiteral("SET statement_timeout = %1").arg(d->statementTimeoutMs)};
    if (d->readOnly)
        statements.append(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    for (const QString &statement : qAsConst(statements)) {
        if (!query.exec(statement)) {
            return fail(QStringLiteral("cannot set up the session on %1: %2")
                            .arg(d->settings.displayText, query.lastError().text().trimmed()));
        }
    }
    if (!d->readOnly)
        return true;
    if (!query.exec(QStringLiteral("SHOW default_transaction_read_only")) || !query.next() ||
        query.value(0).toString() != QLatin1String("on")) {
        return fail(QStringLiteral("the session on %1 did not become read-only")
                        .arg(d->settings.displayText));
    }
    return true;
}

void MSqlDataAgent::closeConnection()
{
    if (d->connectionName.isEmpty())
        return;
    {
        QSqlDatabase db = d->db();
        if (db.isValid())
            disconnect(db.driver(), nullptr, this, nullptr);
        db.close();
    }
    QSqlDatabase::removeDatabase(d->connectionName);
    d->connectionName.clear();
    d->connectionText.clear();
    d->settings = SqlConnectionSettings();
    sourceName.clear();
}

bool MSqlDataAgent::DisConnect(const QString &sConnection)
{
    if (d->connectionName.isEmpty() ||
        (!sConnection.isEmpty() && sConnection != d->connectionText &&
         sConnection != d->settings.displayText)) {
        return fail(QStringLiteral("not connected to %1").arg(d->withoutPassword(sConnection)));
    }
    closeConnection();
    return true;
}

bool MSqlDataAgent::ensureConnected()
{
    if (d->connectionName.isEmpty())
        return fail(QStringLiteral("not connected to a database"));
    if (!d->suspect)
        return true;
    QSqlDatabase db = d->db();
    {
        QSqlQuery ping(db);
        if (db.isOpen() && ping.exec(QStringLiteral("SELECT 1"))) {
            d->suspect = false;
            return true;
        }
    }
    db.close();
    if (!openConnection())
        return false;
    d->suspect = false;
    return true;
}

bool MSqlDataAgent::QueryMeta(const QString &sTable, MDataType &type, const QStringList &fields)
{
    if (!ensureConnected())
        return false;
    QSqlDatabase db = d->db();
    SqlTable table;
    QString error;
    if (!readTable(db, sTable, table, error))
        return fail(error);
    for (const QString &name : fields) {
        if (table.indexOf(name) < 0)
            return fail(QStringLiteral("'%1' is not a column of table '%2'").arg(name, sTable));
    }
    QVector<const SqlColumn *> chosen;
    for (const SqlColumn &column : table.columns) {
        if (!fields.isEmpty() && !fields.contains(column.name))
            continue;
        if (column.valueType == 0 && !column.untyped)
            return fail(unsupportedType(column, sTable));
        chosen.append(&column);
    }
    type.ClearFields();
    type.typeName = sTable;
    for (const SqlColumn *column : chosen)
        type.AddField(newField(*column));
    return true;
}

bool MSqlDataAgent::QueryMetaByName(const QString &sTable, MDataType &type,
                                    const QStringList &fields)
{
    return QueryMeta(sTable, type, fields);
}

bool MSqlDataAgent::QueryData(const QString &sQuery, MDataSet &set)
{
    return QueryData(sQuery, QStringList(), set);
}

bool MSqlDataAgent::failedRead(const QString &what, const QString &why, const QString &code)
{
    // PostgreSQL's code for a statement it cancelled, as the statement time limit does.
    const QString limit =
        code == QLatin1String("57014")
            ? QStringLiteral(" (statement time limit %1)").arg(limitText(d->statementTimeoutMs))
            : QString();
    return fail(QStringLiteral("%1%2: %3").arg(what, limit, why));
}

// The statement of a read and the table whose declared types apply: the table `sQuery`, or
// the host's statement and the data type's table.
bool MSqlDataAgent::prepareRead(const QString &sQuery, const QStringList &fields,
                                const MDataType &type, Read &read)
{
    QSqlDatabase db = d->db();
    const bool tableQuery = !isSelect(sQuery);
    read.tableName = tableQuery ? sQuery : type.typeName;
    QString error;
    if (!read.tableName.isEmpty() && !readTable(db, read.tableName, read.table, error))
        return fail(error);
    if (!tableQuery) {
        const auto dialect =
            d->isSqlite() ? kelvora::sql::Dialect::SQLite : kelvora::sql::Dialect::PostgreSQL;
        if (!kelvora::sql::singleStatement(sQuery, dialect, read.statement, error))
            return fail(QStringLiteral("the query is refused: %1").arg(error));
        return true;
    }
    QStringList columns;
    for (const QString &name : fields) {
        if (read.table.indexOf(name) < 0) {
            return fail(
                QStringLiteral("'%1' is not a column of table '%2'").arg(name, read.tableName));
        }
    }
    for (const SqlColumn &column : read.table.columns) {
        if (fields.isEmpty() || fields.contains(column.name))
            columns.append(d->quoted(column.name, QSqlDriver::FieldName));
    }
    read.statement = QStringLiteral("SELECT %1 FROM %2")
                         .arg(columns.join(QLatin1String(", ")),
                              d->quoted(read.tableName, QSqlDriver::TableName));
    if (const SqlColumn *key = read.table.keyColumn())
        read.statement +=
            QStringLiteral(" ORDER BY ") + d->quoted(key->name, QSqlDriver::FieldName);
    return true;
}

// Runs the read's statement and binds the result's columns to fields: new ones for an empty
// data type, else by name. Streaming reads go through a cursor on PostgreSQL, and want a
// field for every column.
bool MSqlDataAgent::startRead(Read &read, const QStringList &fields, MDataType &type,
                              bool streaming)
{
    kelvora::sql::RowStreamOptions options;
    options.readOnlyTransaction = d->readOnly && !d->isSqlite();
    options.cursor = streaming && !d->isSqlite();
    read.rows = std::make_unique<kelvora::sql::RowStream>(d->db(), options);
    QString error;
    if (!read.rows->start(read.statement, error))
        return failedRead(QStringLiteral("the query failed"), error, read.rows->nativeErrorCode());

    read.record = read.rows->record();
    const QSqlRecord &record = read.record;
    const bool newType = type.FieldNum() == 0;
    QVector<SqlColumn> resultColumns;
    for (int i = 0; i < record.count(); ++i) {
        if (!fields.isEmpty() && !fields.contains(record.fieldName(i)))
            continue;
        const int inTable = read.table.indexOf(record.fieldName(i));
        SqlColumn column;
        if (inTable >= 0) {
            column = read.table.columns.at(inTable);
        } else {
            column.name = record.fieldName(i);
            column.valueType =
                valueTypeOfDriverType(record.field(i).value().userType(), d->isSqlite());
            column.declaredType = QString::fromLatin1(record.field(i).value().typeName());
        }
        if (newType && column.valueType == 0 && !column.untyped) {
            return fail(unsupportedType(column, read.tableName.isEmpty() ? read.statement
                                                                         : read.tableName));
        }
        if (!newType && streaming && type.FieldIndex(column.name) < 0) {
            return fail(QStringLiteral("column '%1' of the query names no field (the fields: %2)")
                            .arg(column.name, fieldNames(type)));
        }
        resultColumns.append(column);
    }
    for (int i = 0, c = 0; i < record.count(); ++i) {
        if (!fields.isEmpty() && !fields.contains(record.fieldName(i)))
            continue;
        const SqlColumn &column = resultColumns.at(c++);
        if (newType)
            type.AddField(newField(column));
        const int field = type.FieldIndex(column.name);
        if (field < 0)
            continue;
        read.bound.append(
            {i, field, kelvora::internal::typeIdFromQt5Number(type.FieldAt(field)->valueTypeId)});
        if (column.primaryKey)
            read.keyColumn = static_cast<int>(read.bound.size()) - 1;
    }
    if (newType)
        type.typeName = read.tableName;
    return true;
}

// Converts the current row's values into `object`, row `row` counted from 1, their change
// flags set; false naming the row and column of a value that does not convert.
bool MSqlDataAgent::storeRow(const Read &read, MDataSet &set, MDataObject &object, int row)
{
    QVector<MDataFieldValue> &values = object.GetFieldList();
    if (values.size() < set.DataType().FieldNum())
        values.resize(set.DataType().FieldNum());
    for (const ResultColumn &b : read.bound) {
        QVariant value = read.rows->value(b.column);
        QString why;
        if (!kelvora::sql::convertToType(value, b.typeId, why)) {
            return fail(QStringLiteral("row %1, column '%2': %3")
                            .arg(QString::number(row), read.record.fieldName(b.column), why));
        }
        MDataFieldValue &stored = values[b.field];
        stored.value = std::move(value);
        stored.changed = true;
    }
    if (read.keyColumn >= 0)
        object.objId = values.at(read.bound.at(read.keyColumn).field).value;
    return true;
}

// False with the reason while readRows is running: its cursor and transaction are open, and
// another read would end them.
bool MSqlDataAgent::checkNotReadingRows(const QString &what)
{
    if (!d->readingRows)
        return true;
    return fail(QStringLiteral("%1 is refused inside a row handler of readRows on the same "
                               "agent: that read is still running (use a second agent)")
                    .arg(what));
}

bool MSqlDataAgent::QueryData(const QString &sQuery, const QStringList &fields, MDataSet &set)
{
    if (!checkNotReadingRows(QStringLiteral("QueryData")) || !ensureConnected())
        return false;
    MDataType &type = set.DataType();
    Read read;
    if (!prepareRead(sQuery, fields, type, read) || !startRead(read, fields, type, false))
        return false;

    std::vector<std::unique_ptr<MDataObject>> rows;
    QString error;
    while (read.rows->next(error)) {
        auto object = std::make_unique<MDataObject>(&type);
        if (!storeRow(read, set, *object, static_cast<int>(rows.size()) + 1))
            return false;
        for (MDataFieldValue &value : object->GetFieldList())
            value.changed = false;
        rows.push_back(std::move(object));
    }
    if (!error.isEmpty() || !read.rows->finish(error)) {
        return failedRead(QStringLiteral("reading the rows failed"), error,
                          read.rows->nativeErrorCode());
    }

    set.Clear();
    QVector<MDataObject *> &list = set.DataList();
    list.reserve(static_cast<int>(rows.size()));
    for (auto &row : rows)
        list.append(row.release());
    set.setProperty(queryProperty, sQuery);
    set.setProperty(fieldsProperty, fields);
    return true;
}

// Calls `onRow` for row `row`, with the agent marked as reading rows meanwhile.
bool MSqlDataAgent::handRow(const RowHandler &onRow, int row)
{
    const QScopedValueRollback<bool> inHandler(d->readingRows, true);
    return onRow(row);
}

bool MSqlDataAgent::readRows(const QString &sQuery, MDataSet &set, const RowHandler &onRow)
{
    if (!checkNotReadingRows(QStringLiteral("readRows")) || !ensureConnected())
        return false;
    MDataType &type = set.DataType();
    Read read;
    if (!prepareRead(sQuery, QStringList(), type, read) ||
        !startRead(read, QStringList(), type, true))
        return false;
    if (set.DataNum() == 0)
        set.DataList().append(new MDataObject(&type));
    MDataObject &object = *set.DataAt(0);
    QString error;
    int row = 0;
    while (read.rows->next(error)) {
        if (!storeRow(read, set, object, ++row))
            return false;
        if (!handRow(onRow, row))
            return true;
    }
    if (!error.isEmpty() || !read.rows->finish(error)) {
        return failedRead(QStringLiteral("reading row %1 failed").arg(row + 1), error,
                          read.rows->nativeErrorCode());
    }
    return true;
}

bool MSqlDataAgent::RegetData(MDataSet &set)
{
    const QVariant query = set.property(queryProperty);
    if (!query.isValid())
        return fail(QStringLiteral("the data set was not filled by an SQL agent's QueryData"));
    return QueryData(query.toString(), set.property(fieldsProperty).toStringList(), set);
}

bool MSqlDataAgent::begin(const QString &table)
{
    if (d->readOnly) {
        return fail(
            QStringLiteral("the agent only reads: it does not write to table '%1'").arg(table));
    }
    QSqlDatabase db = d->db();
    if (!db.transaction()) {
        return fail(QStringLiteral("cannot start a transaction on table '%1': %2")
                        .arg(table, db.lastError().text()));
    }
    return true;
}

bool MSqlDataAgent::commit(const QString &table)
{
    QSqlDatabase db = d->db();
    if (db.driverName() == QLatin1String("QPSQL")) {
        QSqlQuery notify(db);
        if (!execPrepared(notify, QStringLiteral("SELECT pg_notify(?, ?)"),
                          {QLatin1String(changeChannel), table})) {
            const QString why = notify.lastError().text();
            abandonTransaction(db);
            return fail(QStringLiteral("writing to table '%1' failed: %2").arg(table, why));
        }
    }
    if (!db.commit()) {
        const QString why = db.lastError().text();
        abandonTransaction(db);
        return fail(
            QStringLiteral("committing the writes to table '%1' failed: %2").arg(table, why));
    }
    return true;
}

QVariant MSqlDataAgent::InsertData(const QVariant &id, const QString &sTable)
{
    return insertRecord(id, sTable);
}

QVariant MSqlDataAgent::InsertData(const QString &sTable)
{
    return insertRecord(QVariant(), sTable);
}

QVariant MSqlDataAgent::insertRecord(const QVariant &id, const QString &sTable)
{
    if (!ensureConnected())
        return QVariant();
    QSqlDatabase db = d->db();
    SqlTable table;
    QString error;
    if (!readTable(db, sTable, table, error)) {
        fail(error);
        return QVariant();
    }
    const SqlColumn *key = table.keyColumn();
    if (!key) {
        fail(QStringLiteral("table '%1' has no single-column primary key").arg(sTable));
        return QVariant();
    }
    const QString quotedKey = d->quoted(key->name, QSqlDriver::FieldName);
    const QString quotedTable = d->quoted(sTable, QSqlDriver::TableName);
    const QString statement = id.isValid()
                                  ? QStringLiteral("INSERT INTO %1 (%2) VALUES (?) RETURNING %2")
                                        .arg(quotedTable, quotedKey)
                                  : QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2")
                                        .arg(quotedTable, quotedKey);
    if (!begin(sTable))
        return QVariant();
    QVariant newKey;
    {
        QSqlQuery query(db);
        const QVariantList values = id.isValid() ? QVariantList{id} : QVariantList();
        if (!execPrepared(query, statement, values) || !query.next()) {
            const QString why = query.lastError().text();
            query.finish();
            abandonTransaction(db);
            fail(QStringLiteral("inserting into table '%1' failed: %2").arg(sTable, why));
            return QVariant();
        }
        newKey = query.value(0);
        query.finish();
    }
    if (!toValueType(newKey, key->valueType) || !commit(sTable))
        return QVariant();
    return newKey;
}

bool MSqlDataAgent::DeleteData(const QString &sTable, const QList<QVariant> &ids)
{
    if (!ensureConnected())
        return false;
    QSqlDatabase db = d->db();
    SqlTable table;
    QString error;
    if (!readTable(db, sTable, table, error))
        return fail(error);
    const SqlColumn *key = table.keyColumn();
    if (!key)
        return fail(QStringLiteral("table '%1' has no single-column primary key").arg(sTable));
    if (!begin(sTable))
        return false;
    {
        QSqlQuery query(db);
        const QString statement = QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                      .arg(d->quoted(sTable, QSqlDriver::TableName),
                                           d->quoted(key->name, QSqlDriver::FieldName));
        for (const QVariant &id : ids) {
            if (!execPrepared(query, statement, {id})) {
                const QString why = query.lastError().text();
                query.finish();
                abandonTransaction(db);
                return fail(QStringLiteral("deleting from table '%1' failed: %2").arg(sTable, why));
            }
        }
    }
    return commit(sTable);
}

bool MSqlDataAgent::UpdateData(MDataSet &set)
{
    return writeValues(set, -1, -1);
}

bool MSqlDataAgent::UpdateField(MDataSet &set, int nFieldIndex, int nObjIndex)
{
    if (nFieldIndex < 0 || nFieldIndex >= set.DataType().FieldNum() || !set.DataAt(nObjIndex)) {
        return fail(QStringLiteral("the data set has no field %1 in a record %2")
                        .arg(nFieldIndex)
                        .arg(nObjIndex));
    }
    return writeValues(set, nFieldIndex, nObjIndex);
}

// Writes the changed values of `set` (with `onlyField` and `onlyRecord` not negative: that
// one value, changed or not) in one transaction.
bool MSqlDataAgent::writeValues(MDataSet &set, int onlyField, int onlyRecord)
{
    if (!ensureConnected())
        return false;
    QSqlDatabase db = d->db();
    MDataType &type = set.DataType();
    const QString tableName = type.typeName;
    SqlTable table;
    QString error;
    if (!readTable(db, tableName, table, error))
        return fail(error);
    const SqlColumn *key = table.keyColumn();
    if (!key) {
        return fail(QStringLiteral("table '%1' has no single-column primary key; its records "
                                   "cannot be written")
                        .arg(tableName));
    }
    const int fieldNum = type.FieldNum();
    QVector<int> columnOfField(fieldNum, -1);
    for (int f = 0; f < fieldNum; ++f) {
        if (const MDataFieldType *field = type.FieldAt(f))
            columnOfField[f] = table.indexOf(field->name);
    }
    const int keyField = type.FieldIndex(key->name);

    // What to write: per record, the fields of the values to write.
    struct Pending
    {
        int record;
        QVector<int> fields;
        bool insert;
    };
    QVector<Pending> pending;
    const int first = onlyRecord >= 0 ? onlyRecord : 0;
    const int last = onlyRecord >= 0 ? onlyRecord : set.DataNum() - 1;
    for (int r = first; r <= last; ++r) {
        MDataObject *object = set.DataAt(r);
        if (!object)
            continue;
        Pending p{r, {}, !object->objId.isValid()};
        const QVector<MDataFieldValue> &values = object->GetFieldList();
        for (int f = 0; f < fieldNum && f < values.size(); ++f) {
            const bool wanted =
                onlyField >= 0 ? f == onlyField
                               : values.at(f).changed || (p.insert && values.at(f).value.isValid());
            if (!wanted)
                continue;
            if (columnOfField.at(f) < 0) {
                return fail(QStringLiteral("field '%1' is not a column of table '%2'")
                                .arg(type.FieldAt(f)->name, tableName));
            }
            p.fields.append(f);
        }
        if (onlyField >= 0 && p.insert) {
            return fail(QStringLiteral("record %1 has no key yet; UpdateData inserts it").arg(r));
        }
        if (!p.fields.isEmpty() || (p.insert && object->IsChanged()))
            pending.append(p);
    }
    if (pending.isEmpty())
        return true;

    const QString quotedTable = d->quoted(tableName, QSqlDriver::TableName);
    const QString quotedKey = d->quoted(key->name, QSqlDriver::FieldName);
    auto statementFor = [&](const Pending &p) {
        QStringList names;
        for (int f : p.fields)
            names.append(
                d->quoted(table.columns.at(columnOfField.at(f)).name, QSqlDriver::FieldName));
        if (p.insert) {
            if (names.isEmpty())
                return QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2")
                    .arg(quotedTable, quotedKey);
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks.append(QStringLiteral("?"));
            return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                .arg(quotedTable, names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")),
                     quotedKey);
        }
        return QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
            .arg(quotedTable, names.join(QLatin1String(" = ?, ")), quotedKey);
    };

    if (!begin(tableName))
        return false;
    QVector<QPair<int, QVariant>> newKeys;
    QString failure;
    {
        // The prepared statements of this call, by the fields they write; a few at most.
        struct Prepared
        {
            QVector<int> fields;
            bool insert;
            QSqlQuery query;
        };
        std::vector<Prepared> statements;
        for (const Pending &p : pending) {
            auto found =
                std::find_if(statements.begin(), statements.end(), [&p](const Prepared &s) {
                    return s.insert == p.insert && s.fields == p.fields;
                });
            if (found == statements.end()) {
                QSqlQuery prepared(db);
                if (!prepared.prepare(statementFor(p))) {
                    failure = prepared.lastError().text();
                    break;
                }
                found =
                    statements.insert(statements.end(), {p.fields, p.insert, std::move(prepared)});
            }
            QSqlQuery &query = found->query;
            MDataObject *object = set.DataAt(p.record);
            for (int f : p.fields) {
                QVariant bound;
                QString why;
                if (!storableValue(object->GetFieldList().at(f).value, d->isSqlite(), bound, why)) {
                    failure = QStringLiteral("record %1, field '%2': the value is %3")
                                  .arg(QString::number(p.record), type.FieldAt(f)->name, why);
                    break;
                }
                query.addBindValue(bound);
            }
            if (!failure.isEmpty())
                break;
            if (!p.insert)
                query.addBindValue(object->objId);
            if (!query.exec()) {
                failure = query.lastError().text();
                break;
            }
            if (p.insert) {
                if (!query.next()) {
                    failure = query.lastError().text();
                    break;
                }
                QVariant newKey = query.value(0);
                toValueType(newKey, key->valueType);
                newKeys.append({p.record, newKey});
                query.finish();
            } else if (query.numRowsAffected() == 0) {
                failure = QStringLiteral("record %1 (key %2) is no longer in the table")
                              .arg(p.record)
                              .arg(object->objId.toString());
                break;
            }
        }
        // Rolled back while the statements live, so that freeing them needs no transaction.
        if (!failure.isEmpty())
            abandonTransaction(db);
    }
    if (!failure.isEmpty())
        return fail(QStringLiteral("writing to table '%1' failed: %2").arg(tableName, failure));
    if (!commit(tableName))
        return false;

    for (const auto &k : newKeys) {
        MDataObject *object = set.DataAt(k.first);
        object->objId = k.second;
        if (keyField >= 0 && keyField < object->GetFieldList().size())
            object->GetFieldList()[keyField].value = k.second;
    }
    for (const Pending &p : pending) {
        QVector<MDataFieldValue> &values = set.DataAt(p.record)->GetFieldList();
        if (onlyField >= 0) {
            values[onlyField].changed = false;
            continue;
        }
        for (MDataFieldValue &value : values)
            value.changed = false;
    }
    return true;
}
