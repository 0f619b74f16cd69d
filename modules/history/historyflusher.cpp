/*
 * Moves batches from the spool to the store. wake() and the retry timer lead to attempt(), which
 * opens what is missing, saves waiting compression settings, loads them if asked to, and then
 * calls flushOnce() until the spool is empty, a step fails or a stop is requested. A batch leaves
 * the spool after the store has taken it, so a failure in between leads to a second write, not a
 * loss. Outcomes go out through send(), and a failure also arms the timer.
 */
#include "historyflusher_p.h"

#include "compressiontable_p.h"

#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

#include <QSqlDatabase>
#include <QTimer>

#include <algorithm>

namespace kelvora::history {

Flusher::Flusher(const FlusherSettings &settings, Report report, Loaded loaded)
    : settings(settings), report(std::move(report)), loaded(std::move(loaded)),
      retry(new QTimer(this))
{
    retry->setSingleShot(true);
    connect(retry, &QTimer::timeout, this, [this] { attempt(); });
}

Flusher::~Flusher() = default;

void Flusher::start()
{
    // A failure here isn't final: attempt() opens the spool again, and send() reports `spoolError`
    // while it is closed.
    if (!spool.open(settings.spoolPath, settings.writeTimeout, &spoolError))
        send(FlushReport());
}

void Flusher::finish()
{
    stopping = true;
    retry->stop();
    // The history was built on `*agent`, so it has to go first.
    history.reset();
    delete agent;
    agent = nullptr;
    connected = false;
    spool.close();
}

void Flusher::wake(bool force)
{
    if (stopping || (!force && retry->isActive()))
        return;
    attempt();
}

void Flusher::saveCompression(const QString &tag, const MHistoryCompression &compression,
                              qint64 number)
{
    // A newer setting replaces one still waiting for the same tag: numbers 4 and 5 for one tag
    // lead to a single write and a saved count of 5.
    unsaved.insert(tag, compression);
    handedSettings = number;
}

QString Flusher::storeError() const
{
    return agent ? agent->errorString() : QString();
}

bool Flusher::ensureStore(QString *error)
{
    if (connected)
        return true;
    if (!agent) {
        agent = new MSqlDataAgent(this);
        agent->setConnectTimeout(settings.writeTimeout);
        agent->setStatementTimeout(flushTimeoutFactor * settings.writeTimeout);
    }
    if (!agent->Connect(settings.connection)) {
        *error = agent->errorString();
        return false;
    }
    history = std::make_unique<MSqlHistory>(*agent, settings.table);
    QSqlDatabase db = agent->database();
    if (!history->create()) {
        *error = agent->errorString();
        return false;
    }
    if (!CompressionTable(settings.table).create(db, error))
        return false;
    // Set last, so that a failure in any step above makes the next attempt repeat them all; the
    // agent itself is kept.
    connected = true;
    return true;
}

bool Flusher::saveSettings(QString *error)
{
    QSqlDatabase db = agent->database();
    while (!unsaved.isEmpty()) {
        const auto first = unsaved.begin();
        if (!CompressionTable(settings.table).save(db, first.key(), first.value(), error))
            return false;
        // Erased after its write, so a failure leaves this setting and those behind it for the
        // next attempt.
        unsaved.erase(first);
    }
    savedSettings = handedSettings;
    return true;
}

bool Flusher::loadSettings(QString *error)
{
    if (!settings.loadCompressions)
        return true;
    QHash<QString, MHistoryCompression> compressions;
    QSqlDatabase db = agent->database();
    if (!CompressionTable(settings.table).load(db, &compressions, error))
        return false;
    settings.loadCompressions = false;
    loaded(compressions);
    return true;
}

void Flusher::attempt()
{
    if (stopping)
        return;
    if (!spool.isOpen() && !spool.open(settings.spoolPath, settings.writeTimeout, &spoolError)) {
        failed(spoolError);
        return;
    }
    QString error;
    // Saving comes before loading, so that the load sees settings handed over while the store
    // could not be reached.
    if (!ensureStore(&error) || !saveSettings(&error) || !loadSettings(&error)) {
        failed(error);
        return;
    }
    bool drained = false;
    while (!drained && !stopping) {
        qint64 points = 0;
        QString damage;
        if (!flushOnce(&drained, &points, &damage, &error)) {
            failed(error);
            return;
        }
        FlushReport news;
        news.reachable = true;
        news.flushedPoints = points;
        news.damage = damage;
        send(news);
    }
}

bool Flusher::flushOnce(bool *drained, qint64 *points, QString *damage, QString *error)
{
    QVector<Batch> batches;
    if (!spool.oldest(groupBatches, groupPoints, &batches, damage, error))
        return false;
    if (batches.isEmpty()) {
        *drained = true;
        return true;
    }
    // The oldest batches together, up to one whose points would go back in time.
    Batch group = batches.first();
    int merged = 1;
    // If batch 9 of 7, 8 and 9 goes back in time, the group ends with sequence 8, and removing up
    // to 8 leaves 9 to start the next group.
    while (merged < batches.size() && group.merge(batches.at(merged)))
        ++merged;
    if (!promoteStoredTails(group, error))
        return false;
    MHistoryBatch batch = group.toHistoryBatch();
    batch.setSource(spool.source());
    batch.setSequence(group.sequence);
    if (!history->write(batch)) {
        *error = storeError();
        // Smaller groups next time, so that a store too slow for a large one still takes
        // the spool, one batch at a time at the least.
        groupBatches = std::max(1, groupBatches / 2);
        groupPoints = std::max<qint64>(1, groupPoints / 2);
        return false;
    }
    groupBatches = std::min(maxGroupBatches, groupBatches * 2);
    groupPoints = std::min(maxGroupPoints, groupPoints * 2);
    SpoolTotals after;
    // Has to follow the write: the other way round, a crash in between would lose the points. In
    // this order the write may be repeated, and one that wasStored() recognises counts 0 points.
    if (!spool.removeUpTo(group.sequence, &after, error))
        return false;
    *points = history->wasStored() ? 0 : group.pointCount();
    *drained = after.batches == 0;
    return true;
}

bool Flusher::promoteStoredTails(Batch &group, QString *error)
{
    for (TagPart &part : group.parts) {
        if (!part.promotesStoredTail)
            continue;
        MHistorySample stored;
        bool found = false;
        if (!history->tail(part.tag, &stored, &found)) {
            *error = storeError();
            return false;
        }
        qint64 first = 0;
        // A stored tail at 100 goes in front of a part starting at 120, but not of one starting at
        // 100 or 90, where it would repeat a time or break the order.
        if (found && (!part.firstTime(&first) || stored.time < first))
            part.points.prepend(stored);
        // Cleared in this copy alone; after a failed write the spooled batch still carries the
        // flag, and the next attempt looks the tail up again.
        part.promotesStoredTail = false;
    }
    return true;
}

void Flusher::failed(const QString &error)
{
    FlushReport news;
    news.error = error;
    send(news);
    if (!stopping)
        retry->start(settings.flushInterval);
}

void Flusher::send(FlushReport news)
{
    news.savedSettings = savedSettings;
    if (!news.error.isEmpty())
        news.reachable = false;
    QString totalsError;
    // Totals that can't be read leave hasTotals false without turning the report into a failure.
    news.hasTotals = spool.isOpen() && spool.totals(&news.totals, &totalsError);
    // `spoolError` keeps its text after a later opening succeeds, hence the test that the spool is
    // closed.
    if (news.error.isEmpty() && !spoolError.isEmpty() && !spool.isOpen())
        news.error = spoolError;
    report(news);
}

} // namespace kelvora::history
