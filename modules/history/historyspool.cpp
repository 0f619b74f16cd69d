/*
 * Keeps batches in an SQLite file, ordered by sequence, until the store has them. open() comes
 * first: it sets the logging mode, makes or checks the tables and reads the meta values. put()
 * then adds a batch, oldest() reads from the front and removeUpTo() deletes what was delivered.
 * spool_totals repeats the sums over spool_batches, so a change of rows and its bump() belong in
 * one transaction. Other connections may work on the same file, so rows can vanish between
 * statements that share no transaction.
 */
#include "historyspool_p.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <QVariant>

namespace kelvora::history {

namespace {

// Numbers the connection names. Qt registers connections by name for the whole process, and adding
// one under a name in use replaces the first. Relaxed order is enough, since the number has to be
// unique and guards no other data.
QAtomicInteger<quint64> connectionCounter;

// Run in this order, in one transaction, on a file without tables. The CHECK limits the totals to
// a single row, id 1, which starts with six zeros. The index on `oldest` serves the min(oldest) in
// totals().
const char *const tableStatements[] = {
    "CREATE TABLE spool_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE spool_batches (sequence INTEGER PRIMARY KEY, oldest INTEGER NOT NULL, "
    "points INTEGER NOT NULL, samples INTEGER NOT NULL, bytes INTEGER NOT NULL, "
    "data BLOB NOT NULL)",
    "CREATE INDEX spool_batches_oldest ON spool_batches (oldest)",
    "CREATE TABLE spool_totals (id INTEGER PRIMARY KEY CHECK (id = 1), "
    "batches INTEGER NOT NULL, points INTEGER NOT NULL, samples INTEGER NOT NULL, "
    "bytes INTEGER NOT NULL, dropped INTEGER NOT NULL, version INTEGER NOT NULL)",
    "INSERT INTO spool_totals VALUES (1, 0, 0, 0, 0, 0, 0)",
};

// The longest text of spool_meta the spool reads.
constexpr int maxMetaLength = 64;

QString queryError(const QSqlQuery &query)
{
    return query.lastError().text().trimmed();
}

// A non-negative integer of column `column` of the current row, or -1.
qint64 count(const QSqlQuery &query, int column)
{
    bool ok = false;
    const qint64 value = query.value(column).toLongLong(&ok);
    return ok && value >= 0 ? value : -1;
}

} // namespace

Spool::~Spool()
{
    close();
}

// The false keeps Qt from opening a closed connection by itself, which would bypass the setup in
// open().
QSqlDatabase Spool::database() const
{
    return QSqlDatabase::database(connectionName, false);
}

bool Spool::isOpen() const
{
    return !connectionName.isEmpty();
}

void Spool::close()
{
    if (connectionName.isEmpty())
        return;
    {
        // The inner block ends this handle before removeDatabase(), which warns about a connection
        // still in use otherwise.
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    connectionName.clear();
    sourceId.clear();
    reserved = 0;
}

bool Spool::execute(const QString &statement, QString *error) const
{
    QSqlQuery query(database());
    if (query.exec(statement))
        return true;
    *error = QStringLiteral("spool %1: %2").arg(path, queryError(query));
    return false;
}

bool Spool::run(QSqlQuery &query, const QString &statement, const QVariantList &values,
                QString *error) const
{
    if (query.prepare(statement)) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (query.exec())
            return true;
    }
    *error = QStringLiteral("spool %1: %2").arg(path, queryError(query));
    return false;
}

bool Spool::open(const QString &file, int busyMs, QString *error)
{
    close();
    path = file;
    if (QFileInfo(file).isDir()) {
        *error = QStringLiteral("spool %1: is a folder").arg(file);
        return false;
    }
    // From here on isOpen() is true, so each failure below has to call close().
    connectionName =
        QStringLiteral("kelvora-history-spool-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyMs));
        if (!db.open()) {
            *error = QStringLiteral("cannot open the spool %1: %2")
                         .arg(file, db.lastError().text().trimmed());
            close();
            return false;
        }
    }
    QSqlQuery mode(database());
    if (!mode.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !mode.next() ||
        mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        *error = QStringLiteral("spool %1: cannot use write-ahead logging: %2")
                     .arg(file, mode.isActive() ? mode.value(0).toString() : queryError(mode));
        close();
        return false;
    }
    mode.finish();
    // With write-ahead logging, FULL syncs the log at each commit, so that a stored batch outlasts
    // a power cut; NORMAL could lose the latest commits.
    if (!execute(QStringLiteral("PRAGMA synchronous=FULL"), error) || !createTables(error) ||
        !readMeta(error)) {
        close();
        return false;
    }
    return true;
}

// Fills a file without tables, or checks that one with tables is a spool. The write lock is taken
// before looking: of two connections opening a new file together, the second waits and then finds
// the tables of the first.
bool Spool::createTables(QString *error)
{
    if (!begin(error))
        return false;
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        *error = QStringLiteral("spool %1: %2").arg(path, queryError(query));
        rollBack();
        return false;
    }
    QStringList tables;
    while (query.next() && tables.size() < 100)
        tables.append(query.value(0).toString());
    query.finish();
    // Nothing has been written yet, so the rollback just gives back the lock. A file with tables
    // that lacks one of the three is refused, not added to.
    if (!tables.isEmpty()) {
        rollBack();
        for (const char *name : {"spool_meta", "spool_batches", "spool_totals"}) {
            if (!tables.contains(QLatin1String(name))) {
                *error = QStringLiteral("%1 is not a spool: it has no table %2")
                             .arg(path, QLatin1String(name));
                return false;
            }
        }
        return true;
    }
    for (const char *statement : tableStatements) {
        if (!execute(QLatin1String(statement), error)) {
            rollBack();
            return false;
        }
    }
    QSqlQuery meta(database());
    // Written in the transaction that makes the tables, so neither is committed without the other.
    // The random source is made once and stays with the file; the flusher puts it on its writes
    // beside the sequence.
    const QString rows[][2] = {
        {QStringLiteral("source"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {QStringLiteral("format"), QStringLiteral("1")},
        {QStringLiteral("reserved"), QStringLiteral("0")},
    };
    for (const auto &row : rows) {
        if (!run(meta, QStringLiteral("INSERT INTO spool_meta VALUES (?, ?)"), {row[0], row[1]},
                 error)) {
            rollBack();
            return false;
        }
    }
    return commit(error);
}

bool Spool::readMeta(QString *error)
{
    QSqlQuery query(database());
    // SQL cuts the text at 64 characters and length() tells whether it was longer; a longer value
    // is taken as empty. Empty and absent values both fail the check below. A UUID without braces
    // has 36 characters and fits.
    if (!query.exec(QStringLiteral("SELECT name, substr(value, 1, %1), length(value) FROM "
                                   "spool_meta WHERE name IN ('source', 'format', 'reserved')")
                        .arg(maxMetaLength))) {
        *error = QStringLiteral("spool %1: %2").arg(path, queryError(query));
        return false;
    }
    QString sourceText;
    QString format;
    QString reservedText;
    while (query.next()) {
        const QString name = query.value(0).toString();
        const QString value =
            count(query, 2) <= maxMetaLength ? query.value(1).toString() : QString();
        if (name == QLatin1String("source"))
            sourceText = value;
        else if (name == QLatin1String("format"))
            format = value;
        else
            reservedText = value;
    }
    bool ok = false;
    const qint64 reservedValue = reservedText.toLongLong(&ok);
    if (format != QLatin1String("1") || QUuid::fromString(sourceText).isNull() || !ok ||
        reservedValue < 0) {
        *error = QStringLiteral("%1 is not a spool of this version: its spool_meta has no "
                                "fitting source, format and reserved")
                     .arg(path);
        return false;
    }
    if (!query.exec(QStringLiteral("SELECT coalesce(max(sequence), 0) FROM spool_batches")) ||
        !query.next() || count(query, 0) < 0) {
        *error =
            QStringLiteral("spool %1: cannot read its batches: %2").arg(path, queryError(query));
        return false;
    }
    sourceId = sourceText;
    // The higher number wins: a reserved 500 with batches up to 480 gives 500, and with batches up
    // to 512 gives 512. In an emptied spool max(sequence) comes out as 0, and the stored value
    // alone carries the numbering on.
    reserved = std::max(reservedValue, count(query, 0));
    return true;
}

bool Spool::reserve(qint64 sequence, QString *error)
{
    QSqlQuery query(database());
    if (!run(query, QStringLiteral("UPDATE spool_meta SET value = ? WHERE name = 'reserved'"),
             {QString::number(sequence)}, error))
        return false;
    // Set after the write, so a failed update leaves the old number here as in the file.
    reserved = sequence;
    return true;
}

bool Spool::begin(QString *error)
{
    // IMMEDIATE takes the write lock at once, waiting up to the busy timeout. A transaction that
    // begins by reading, as put() does with the totals, could otherwise fail at its first write
    // because another connection had written since.
    return execute(QStringLiteral("BEGIN IMMEDIATE"), error);
}

bool Spool::commit(QString *error)
{
    if (execute(QStringLiteral("COMMIT"), error))
        return true;
    // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail inside
    // it.
    rollBack();
    return false;
}

void Spool::rollBack()
{
    // Called after a failure already reported; a rollback that fails too has nothing to add,
    // and SQLite ends the transaction with the connection at the latest.
    // cppcheck-suppress ignoredReturnErrorCode
    database().rollback();
}

// Adds the given amounts, negative for a removal, and raises the version by one. It opens no
// transaction: the caller's has to contain the change of rows too, or the totals drift away from
// them.
bool Spool::bump(qint64 batches, qint64 points, qint64 samples, qint64 bytes, qint64 dropped,
                 QString *error)
{
    QSqlQuery query(database());
    if (!run(query,
             QStringLiteral("UPDATE spool_totals SET batches = batches + ?, points = points + ?, "
                            "samples = samples + ?, bytes = bytes + ?, dropped = dropped + ?, "
                            "version = version + 1 WHERE id = 1"),
             {batches, points, samples, bytes, dropped}, error))
        return false;
    // An UPDATE that matches no row is no SQL error, so a missing totals row shows in this number.
    if (query.numRowsAffected() == 1)
        return true;
    *error = QStringLiteral("spool %1: its totals are missing").arg(path);
    return false;
}

bool Spool::totals(SpoolTotals *totals, QString *error) const
{
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT batches, points, samples, bytes, dropped, version, "
                                   "(SELECT coalesce(min(oldest), 0) FROM spool_batches) FROM "
                                   "spool_totals WHERE id = 1")) ||
        !query.next()) {
        *error =
            QStringLiteral("spool %1: cannot read its totals: %2").arg(path, queryError(query));
        return false;
    }
    qint64 values[6];
    for (int i = 0; i < 6; ++i) {
        values[i] = count(query, i);
        if (values[i] < 0) {
            *error = QStringLiteral("spool %1: its totals are damaged").arg(path);
            return false;
        }
    }
    bool ok = false;
    // Not read through count(), which would turn any time below zero into -1.
    const qint64 earliest = query.value(6).toLongLong(&ok);
    *totals = {values[0], values[1], values[2], values[3], values[4], values[5], ok ? earliest : 0};
    return true;
}

PutResult Spool::put(const Batch &batch, qint64 limit, bool dropOldest, qint64 *droppedPoints,
                     SpoolTotals *after, QString *error)
{
    *droppedPoints = 0;
    const QByteArray data = encodeBatch(batch);
    const qint64 size = data.size();
    // Refused before anything is dropped for it, since even an empty spool could not take a batch
    // above the limit.
    if (size > limit || size > maxBatchBytes) {
        *error = QStringLiteral("spool %1: a batch of %2 bytes is larger than the spool's limit")
                     .arg(path)
                     .arg(size);
        return PutResult::Refused;
    }
    if (!begin(error))
        return PutResult::Failed;
    SpoolTotals before;
    if (!totals(&before, error)) {
        rollBack();
        return PutResult::Failed;
    }
    if (before.bytes + size > limit) {
        if (!dropOldest) {
            rollBack();
            *error = QStringLiteral("spool %1 is full: %2 of %3 bytes taken")
                         .arg(path)
                         .arg(before.bytes)
                         .arg(limit);
            return PutResult::Refused;
        }
        // With a limit of 1000, 900 bytes taken and 250 to add, 150 have to go. `this->` is needed
        // because the parameter of the same name hides the method.
        if (!this->dropOldest(before.bytes + size - limit, droppedPoints, error)) {
            rollBack();
            return PutResult::Failed;
        }
    }
    QSqlQuery insert(database());
    const qint64 points = batch.pointCount();
    const qint64 samples = batch.sampleCount();
    // A sequence already in the table breaks the primary key and ends as Failed; the rollback also
    // brings back batches dropped just before.
    if (!run(insert, QStringLiteral("INSERT INTO spool_batches VALUES (?, ?, ?, ?, ?, ?)"),
             {batch.sequence, batch.oldestTime(), points, samples, size, data}, error)) {
        rollBack();
        return PutResult::Failed;
    }
    // The totals are read before the commit, while no other connection can write, so `*after`
    // shows the spool with this batch and nothing later.
    if (!bump(1, points, samples, size, 0, error) || !totals(after, error) || !commit(error)) {
        rollBack();
        return PutResult::Failed;
    }
    return PutResult::Stored;
}

// Runs inside the transaction of put(). Whole batches go, lowest sequence first, until enough is
// freed: of sizes 100, 80 and 60, a need of 150 takes the first two and frees 180.
bool Spool::dropOldest(qint64 bytesNeeded, qint64 *droppedPoints, QString *error)
{
    qint64 batches = 0;
    qint64 points = 0;
    qint64 samples = 0;
    qint64 bytes = 0;
    qint64 last = 0;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
            "SELECT sequence, points, samples, bytes FROM spool_batches ORDER BY sequence"))) {
        *error = QStringLiteral("spool %1: %2").arg(path, queryError(query));
        return false;
    }
    while (bytes < bytesNeeded && query.next()) {
        last = query.value(0).toLongLong();
        ++batches;
        // A damaged number counts as 0, since the -1 from count() would distort the sums taken off
        // the totals.
        points += std::max<qint64>(0, count(query, 1));
        samples += std::max<qint64>(0, count(query, 2));
        bytes += std::max<qint64>(0, count(query, 3));
    }
    query.finish();
    QSqlQuery remove(database());
    if (!run(remove, QStringLiteral("DELETE FROM spool_batches WHERE sequence <= ?"), {last},
             error))
        return false;
    *droppedPoints = points;
    return bump(-batches, -points, -samples, -bytes, points, error);
}

// Works in two passes: first the sizes, which bound what is read, then the data batch by batch. A
// batch that can't be decoded is deleted and named in `*damage`, while the call goes on and can
// still succeed.
bool Spool::oldest(int maxBatches, qint64 maxPoints, QVector<Batch> *batches, QString *damage,
                   QString *error)
{
    batches->clear();
    struct Head
    {
        qint64 sequence;
        qint64 points;
        qint64 length;
    };
    QVector<Head> heads;
    {
        QSqlQuery query(database());
        query.setForwardOnly(true);
        if (!run(query,
                 QStringLiteral("SELECT sequence, points, length(data) FROM spool_batches "
                                "ORDER BY sequence LIMIT ?"),
                 {maxBatches}, error))
            return false;
        qint64 points = 0;
        // Tested before a batch is added, so the first is taken whatever its size and the last may
        // go over: with a maximum of 20000 and batches of 15000 points, two are taken.
        while (query.next() && (heads.isEmpty() || points < maxPoints)) {
            const Head head{count(query, 0), count(query, 1), count(query, 2)};
            heads.append(head);
            points += std::max<qint64>(head.points, 0);
        }
    }
    QSqlQuery read(database());
    read.setForwardOnly(true);
    for (const Head &head : qAsConst(heads)) {
        QString why;
        Batch batch;
        batch.sequence = head.sequence;
        // Decided from the length alone, so that an oversized batch isn't loaded into memory.
        if (head.sequence < 1 || head.length < 0 || head.length > maxBatchBytes) {
            why = QStringLiteral("its size is out of bounds");
        } else {
            if (!run(read, QStringLiteral("SELECT data FROM spool_batches WHERE sequence = ?"),
                     {head.sequence}, error))
                return false;
            // Dropped to make room since the heads were read.
            if (!read.next())
                continue;
            const QByteArray data = read.value(0).toByteArray();
            // Ends the read, so that it is no longer open when removeDamaged() starts its
            // transaction.
            read.finish();
            decodeBatch(data, &batch, &why);
        }
        if (why.isEmpty()) {
            batches->append(batch);
            continue;
        }
        *damage = QStringLiteral("spool %1: batch %2 cannot be read (%3); it was dropped")
                      .arg(path)
                      .arg(head.sequence)
                      .arg(why);
        if (!removeDamaged(head.sequence, head.points, error))
            return false;
    }
    return true;
}

bool Spool::removeDamaged(qint64 sequence, qint64 points, QString *error)
{
    if (!begin(error))
        return false;
    QSqlQuery query(database());
    if (!run(query, QStringLiteral("SELECT samples, bytes FROM spool_batches WHERE sequence = ?"),
             {sequence}, error)) {
        rollBack();
        return false;
    }
    // The batch was removed since oldest() read its sizes, and that removal has already adjusted
    // the totals; taking it off again would count it twice.
    if (!query.next()) {
        rollBack();
        return true;
    }
    const qint64 samples = std::max<qint64>(0, count(query, 0));
    const qint64 bytes = std::max<qint64>(0, count(query, 1));
    query.finish();
    QSqlQuery remove(database());
    // These points won't reach the store, so they come off `points` and go onto `dropped`.
    const qint64 lost = std::max<qint64>(0, points);
    if (!run(remove, QStringLiteral("DELETE FROM spool_batches WHERE sequence = ?"), {sequence},
             error)) {
        rollBack();
        return false;
    }
    if (!bump(-1, -lost, -samples, -bytes, lost, error)) {
        rollBack();
        return false;
    }
    return commit(error);
}

// The sums are taken under the same lock as the DELETE, so they cover just the rows it removes,
// `sequence` itself included. Nothing goes onto `dropped`, as the flusher calls this for batches
// the store has taken.
bool Spool::removeUpTo(qint64 sequence, SpoolTotals *after, QString *error)
{
    if (!begin(error))
        return false;
    QSqlQuery query(database());
    if (!run(query,
             QStringLiteral("SELECT count(*), coalesce(sum(points), 0), "
                            "coalesce(sum(samples), 0), coalesce(sum(bytes), 0) "
                            "FROM spool_batches WHERE sequence <= ?"),
             {sequence}, error) ||
        !query.next()) {
        if (error->isEmpty())
            *error = QStringLiteral("spool %1: cannot count its batches").arg(path);
        rollBack();
        return false;
    }
    qint64 sums[4];
    for (int i = 0; i < 4; ++i)
        sums[i] = std::max<qint64>(0, count(query, i));
    query.finish();
    QSqlQuery remove(database());
    if (!run(remove, QStringLiteral("DELETE FROM spool_batches WHERE sequence <= ?"), {sequence},
             error)) {
        rollBack();
        return false;
    }
    if (!bump(-sums[0], -sums[1], -sums[2], -sums[3], 0, error) || !totals(after, error)) {
        rollBack();
        return false;
    }
    return commit(error);
}

} // namespace kelvora::history
