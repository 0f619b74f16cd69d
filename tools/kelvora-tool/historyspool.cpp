#include "historyspool.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <QVariant>

namespace {

// The spool as an SQLite URI that opens it read-only. A spool in WAL mode whose host left no
// -wal file has nothing outside the file itself: it is opened as immutable, so that SQLite
// makes no -wal or -shm file beside it. With a -wal file (a host that runs, or one that was
// killed) the reader takes part in the WAL as it stands, read-only.
QString readOnlyUri(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const bool hasWal = QFileInfo::exists(absolute + QStringLiteral("-wal"));
    return QStringLiteral("file:%1?%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(absolute, "/")),
             hasWal ? QStringLiteral("mode=ro") : QStringLiteral("immutable=1"));
}

// One whole number of a query that gives one row; false when it gives none or a NULL.
bool readNumber(QSqlQuery &query, const QString &statement, qint64 &number)
{
    if (!query.exec(statement) || !query.next())
        return false;
    const QVariant value = query.value(0);
    bool ok = false;
    number = value.isNull() ? 0 : value.toLongLong(&ok);
    return value.isNull() || ok;
}

bool readFigures(QSqlDatabase &db, SpoolFigures &figures, QString &why)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (readNumber(query, QStringLiteral(SPOOL_POINTS_QUERY), figures.queuedPoints) &&
        readNumber(query, QStringLiteral(SPOOL_SAMPLES_QUERY), figures.queuedSamples) &&
        readNumber(query, QStringLiteral(SPOOL_OLDEST_QUERY), figures.oldestTime))
        return true;
    why = query.lastError().text();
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
    const QString name = QUuid::createUuid().toString();
    QString why;
    bool read = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        db.setDatabaseName(readOnlyUri(path));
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
