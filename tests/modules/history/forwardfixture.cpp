/*
 * Gives the store-and-forward tests a store to write to, ways to take it away and bring it back,
 * and checks of what arrived. The constructors settle the connection text and a temporary folder
 * that also holds the spool, so a second history on the same fixture finds what the first one left
 * there. Reads open a connection of their own for each call, apart from the history under test.
 * The free functions make predictable samples, configure a history and compare the stored rows
 * with the appended ones.
 */
#include "forwardfixture.h"

#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

ForwardStore::ForwardStore(Backend backend) : kind(backend)
{
    if (!dir.isValid()) {
        problem = QStringLiteral("no temporary folder");
        return;
    }
    // An SQLite store is just a path in the temporary folder, so no TestDatabase is made and the
    // problem text stays empty.
    if (backend == Backend::SQLite) {
        text = dir.filePath(QStringLiteral("store.db"));
        return;
    }
    database = std::make_unique<TestDatabase>(backend);
    text = database->connection();
    problem = database->error();
}

ForwardStore::ForwardStore(const PgCluster &spare) : kind(Backend::PostgreSQL)
{
    text = spare.connection(QStringLiteral("kelvora"));
    if (!dir.isValid())
        problem = QStringLiteral("no temporary folder");
}

QString ForwardStore::unreachable() const
{
    if (kind == Backend::SQLite)
        return dir.filePath(QStringLiteral("later/store.db"));
    QString other = text;
    // Only the host value, up to the next "&", is replaced; the rest of the text stays as it was.
    other.replace(QRegularExpression(QStringLiteral("host=[^&]*")),
                  QStringLiteral("host=") + dir.filePath(QStringLiteral("no-such-socket")));
    return other;
}

bool ForwardStore::makeReachable() const
{
    const QDir folder(dir.path());
    if (kind != Backend::SQLite)
        return false;
    // A folder moved away earlier is moved back with its database, so rows stored before the
    // outage are there again; only without one is an empty folder made.
    if (folder.exists(QStringLiteral("away")))
        return QDir(dir.path()).rename(QStringLiteral("away"), QStringLiteral("later"));
    return folder.mkpath(QStringLiteral("later"));
}

bool ForwardStore::makeUnreachable() const
{
    return kind == Backend::SQLite &&
           QDir(dir.path()).rename(QStringLiteral("later"), QStringLiteral("away"));
}

QString ForwardStore::spoolPath() const
{
    return dir.filePath(QStringLiteral("history.spool"));
}

bool ForwardStore::rows(const QString &tag, QVector<MHistorySample> *rows, QString *error,
                        const QString &connection) const
{
    MSqlDataAgent agent;
    if (!agent.Connect(connection.isEmpty() ? text : connection)) {
        *error = agent.errorString();
        return false;
    }
    QSqlQuery query(agent.database());
    query.prepare(QStringLiteral(
        "SELECT t, value, quality FROM kelvora_history WHERE tag = ? ORDER BY t LIMIT 100000"));
    query.addBindValue(tag);
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    rows->clear();
    while (query.next()) {
        MHistorySample row;
        row.time = query.value(0).toLongLong();
        row.value = query.value(1).toDouble();
        row.quality = MHistorySample::Quality(query.value(2).toInt());
        rows->append(row);
    }
    return true;
}

bool ForwardStore::tail(const QString &tag, MHistorySample *tail, bool *found, QString *error,
                        const QString &connection) const
{
    MSqlDataAgent agent;
    if (!agent.Connect(connection.isEmpty() ? text : connection)) {
        *error = agent.errorString();
        return false;
    }
    MSqlHistory history(agent);
    if (!history.tail(tag, tail, found)) {
        *error = agent.errorString();
        return false;
    }
    return true;
}

QVector<MHistorySample> secondSamples(qint64 first, int count, double firstValue)
{
    QVector<MHistorySample> samples;
    for (int i = 0; i < count; ++i) {
        MHistorySample sample;
        // With first 1700000000000 and firstValue 0, index 2 gets time 1700000002000 and value 2.
        sample.time = first + 1000 * qint64(i);
        sample.value = firstValue + i;
        samples.append(sample);
    }
    return samples;
}

void setUpForTest(MHistory &history, const ForwardStore &store)
{
    history.setSpoolFile(store.spoolPath());
    history.setWriteTimeout(300);
    history.setFlushInterval(20);
}

QString exactlyOnce(const QVector<MHistorySample> &expected, const QVector<MHistorySample> &stored)
{
    QMap<qint64, int> seen;
    for (const MHistorySample &row : stored)
        ++seen[row.time];
    for (const MHistorySample &sample : expected) {
        // Taking the entry removes it, and a time that is not there gives 0, so a lost sample is
        // reported as stored 0 times. What remains in the map afterwards was never expected. The
        // times in the expected samples must therefore differ from each other.
        const int times = seen.take(sample.time);
        if (times != 1)
            return QStringLiteral("the sample at %1 is stored %2 times")
                .arg(sample.time)
                .arg(times);
    }
    if (!seen.isEmpty())
        return QStringLiteral("%1 rows stored that were not appended, the first at %2")
            .arg(seen.size())
            .arg(seen.firstKey());
    for (const MHistorySample &row : stored) {
        // The search cannot come up empty: the checks above have returned already if a stored time
        // had no expected sample.
        const auto match =
            std::find_if(expected.begin(), expected.end(),
                         [&](const MHistorySample &s) { return s.time == row.time; });
        if (match->value != row.value || match->quality != row.quality)
            return QStringLiteral("the row at %1 holds %2 instead of %3")
                .arg(row.time)
                .arg(row.value)
                .arg(match->value);
    }
    return QString();
}
