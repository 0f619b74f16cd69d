#include "historyspool.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <QVariant>

namespace {

// The spool as an SQLite URI that opens it read-only, making nothing beside it. A spool in
// WAL mode whose host left no -wal file has nothing outside the file itself: it is opened as
// immutable, so that SQLite makes no -wal or -shm file. With a -wal file (a host that runs,
// or one that was killed) the reader takes part in the WAL as it stands, read-only, through
// the -shm index that is there with it (where each reader marks what it reads); a -wal
// without its index is refused, as SQLite would make the index. Empty with `error` then.
QString readOnlyUri(const QString &path, QString &error)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const bool hasWal = QFileInfo::exists(absolute + QStringLiteral("-wal"));
    if (hasWal && !QFileInfo::exists(absolute + QStringLiteral("-shm"))) {
        error = QStringLiteral("'%1' has a -wal file without its -shm index; open it with its "
                               "host first")
                    .arg(path);
        return {};
    }
    return QStringLiteral("file:%1?%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(absolute, "/")),
             hasWal ? QStringLiteral("mode=ro") : QStringLiteral("immutable=1"));
}

// A count of column `column` of the current row: a whole number, 0 or more (NULL: 0).
bool readCount(const QSqlQuery &query, int column, qint64 &count)
{
    const QVariant value = query.value(column);
    bool ok = value.isNull();
    count = ok ? 0 : value.toLongLong(&ok);
    return ok && count >= 0;
}

// The totals over the batches the spool holds, in one statement, so that they agree with
// each other while a host adds and flushes batches.
bool readFigures(const QSqlDatabase &db, SpoolFigures &figures, QString &why)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT COALESCE(SUM(points), 0), COALESCE(SUM(samples), 0), "
                                   "MIN(oldest) FROM spool_batches")) ||
        !query.next()) {
        why = query.lastError().text();
        return false;
    }
    if (readCount(query, 0, figures.queuedPoints) && readCount(query, 1, figures.queuedSamples)) {
        const QVariant oldest = query.value(2);
        bool ok = oldest.isNull();
        figures.oldestTime = ok ? 0 : oldest.toLongLong(&ok);
        if (ok)
            return true;
    }
    why = QStringLiteral("its batches hold counts that are not whole numbers of 0 or more");
    return false;
}

} // namespace

bool readSpoolFigures(const QString &path, SpoolFigures &figures, QString &error)
{
    const QFileInfo file(path);
    if (!file.exists()) {
        error = QStringLiteral("no spool file '%1'").arg(path);
        return false;
    }
    if (!file.isFile()) {
        error = QStringLiteral("'%1' is not a regular file").arg(path);
        return false;
    }
    const QString uri = readOnlyUri(path, error);
    if (uri.isEmpty())
        return false;
    const QString name = QUuid::createUuid().toString();
    QString why;
    bool read = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        db.setDatabaseName(uri);
        read = db.open() && readFigures(db, figures, why);
        if (why.isEmpty())
            why = db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!read)
        error = QStringLiteral("'%1' cannot be read as a spool: %2").arg(path, why);
    return read;
}
