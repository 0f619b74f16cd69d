#include "history/mhistory.h"

#include "compressiontable_p.h"
#include "history/mhistorycompressor.h"
#include "historybatch_p.h"
#include "historyflusher_p.h"
#include "historyspool_p.h"
#include "historystatus_p.h"

#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSqlDatabase>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>
#include <limits>
#include <map>

namespace kelvora::history {

namespace {

// How many sequence numbers the spool reserves at a time: one write to the spool per that
// many batches written to the store.
constexpr qint64 sequenceReserve = 1000000;

// Why `connection` cannot be a history's store; empty when it can.
QString connectionProblem(const QString &connection)
{
    if (connection.isEmpty() || connection == QLatin1String(":memory:"))
        return QStringLiteral("a history needs a database file or server, not a database in "
                              "memory");
    if (!connection.contains(QLatin1String("://")))
        return QString();
    const QUrl url(connection);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres")))
        return QStringLiteral("the connection text is neither an SQLite file nor a "
                              "postgresql:// address");
    if (url.path().mid(1).isEmpty() && !QUrlQuery(url).hasQueryItem(QStringLiteral("dbname")))
        return QStringLiteral("the connection text names no database");
    return QString();
}

} // namespace

// The flusher's way to the host: it posts news only while the history still takes them, so
// that a flusher left to end on its own never reaches a history that is gone.
struct HostLink
{
    QMutex mutex;
    MHistory *host = nullptr;
};

// One tag's compression state on the host's thread.
struct TagState
{
    explicit TagState(const MHistoryCompression &compression) : compressor(compression) {}

    MHistoryCompressor compressor;
    // Whether the compressor continues from the store's last point (or knows it cannot).
    bool resumed = false;
    // Whether new settings left the held sample to be stored as a point.
    bool pending = false;
};

// The private part of MHistory.
struct HistoryPrivate
{
    explicit HistoryPrivate(MHistory *history) : q(history) {}

    // Opening and closing.
    bool openSpool();
    void connectStore();
    bool reconnect(QString *error);
    bool takeStoredSequence(QString *error);
    void startFlusher();
    template <typename Take>
    static void postToHost(const std::shared_ptr<HostLink> &way, quint64 since, Take take);
    void stopFlusher();
    void storePending();

    // Appending.
    bool fail(const QString &message);
    TagState &tagState(const QString &tag);
    void resume(const QString &tag, TagState &state, TagPart &part);
    bool compress(const QString &tag, const QVector<MHistorySample> &samples, TagState &state,
                  TagPart &part);
    bool store(Batch &batch);
    bool ensureStore();
    bool nextSequence(qint64 *sequence);
    bool writeToStore(const Batch &batch);
    bool writeToSpool(const Batch &batch);
    void storeFailed(const QString &error);

    // News from the flusher.
    void takeReport(const FlushReport &report);
    void takeCompressions(const QHash<QString, MHistoryCompression> &compressions);
    void saveCompression(const QString &tag, const MHistoryCompression &compression);
    void takeTotals(const SpoolTotals &totals);
    void setReachable(bool reachable, const QString &error);
    void wakeFlusher(bool force);
    bool isFlushed() const;
    void changed();

    MHistory *q;
    // Settings.
    QString table = QStringLiteral("kelvora_history");
    QString spoolPath = QStringLiteral("kelvora-history.spool");
    qint64 spoolLimit = MHistory::defaultSpoolLimit;
    MHistory::SpoolPolicy policy = MHistory::RefuseWhenFull;
    int writeTimeout = 1000;
    int flushInterval = 2000;

    // The open history.
    bool open = false;
    QString connection;
    // Counts the opens, so that news of a flusher of an earlier open is passed over.
    quint64 session = 0;
    std::unique_ptr<MSqlDataAgent> agent;
    std::unique_ptr<MSqlHistory> history;
    // Keeps a second history, in this process or another, off the spool while it is open.
    std::unique_ptr<QLockFile> spoolLock;
    Spool spool;
    qint64 lastSequence = 0;
    // True while appends go to the store; false while the spool holds anything or the store
    // does not answer.
    bool direct = false;
    // The spool's totals the status shows, by their version.
    qint64 totalsVersion = -1;
    QThread *thread = nullptr;
    Flusher *flusher = nullptr;
    std::shared_ptr<HostLink> link;
    // Compression settings handed to the flusher, and how many of them it saved.
    qint64 handedSettings = 0;
    qint64 savedSettings = 0;
    QEventLoop *waiting = nullptr;

    std::map<QString, std::unique_ptr<TagState>> tags;
    QHash<QString, MHistoryCompression> compressions;
    // Tags whose settings the host set since open(): what the store holds does not replace them.
    QSet<QString> setTags;
    StatusFields status;
    QString lastError;
};

bool HistoryPrivate::fail(const QString &message)
{
    lastError = message;
    return false;
}

void HistoryPrivate::changed()
{
    emit q->statusChanged();
}

bool HistoryPrivate::openSpool()
{
    spoolLock = std::make_unique<QLockFile>(spoolPath + QStringLiteral(".lock"));
    spoolLock->setStaleLockTime(0);
    if (!spoolLock->tryLock(0)) {
        qint64 pid = 0;
        QString hostName;
        QString application;
        spoolLock->getLockInfo(&pid, &hostName, &application);
        spoolLock.reset();
        return fail(QStringLiteral("the spool %1 is in use by another history (process %2)")
                        .arg(spoolPath)
                        .arg(pid));
    }
    QString error;
    if (!spool.open(spoolPath, writeTimeout, &error)) {
        spoolLock.reset();
        return fail(error);
    }
    lastSequence = spool.reservedSequence();
    SpoolTotals totals;
    if (!spool.reserve(lastSequence + sequenceReserve, &error) || !spool.totals(&totals, &error)) {
        spool.close();
        spoolLock.reset();
        return fail(error);
    }
    takeTotals(totals);
    return true;
}

void HistoryPrivate::connectStore()
{
    QString error;
    bool ok = reconnect(&error);
    if (ok) {
        QSqlDatabase db = agent->database();
        const CompressionTable settings(table);
        ok = history->create() && settings.create(db, &error) &&
             settings.load(db, &compressions, &error);
    }
    if (!ok && error.isEmpty())
        error = agent->errorString();
    if (!ok)
        history.reset();
    status.storeReachable = ok;
    status.lastFlushError = error;
}

// Connects the host's own store connection: at open(), and when the flusher found the store
// answering again after an open that could not connect.
bool HistoryPrivate::reconnect(QString *error)
{
    history.reset();
    agent = std::make_unique<MSqlDataAgent>();
    agent->setConnectTimeout(writeTimeout);
    agent->setStatementTimeout(writeTimeout);
    if (!agent->Connect(connection)) {
        *error = agent->errorString();
        return false;
    }
    history = std::make_unique<MSqlHistory>(*agent, table);
    if (takeStoredSequence(error))
        return true;
    history.reset();
    return false;
}

// A spool put back from a copy may be behind the store: its next numbers start above what the
// store holds of it, so that no new batch passes for one stored before.
bool HistoryPrivate::takeStoredSequence(QString *error)
{
    bool ok = false;
    const qint64 stored = history->storedSequence(spool.source(), &ok);
    if (!ok) {
        *error = agent->errorString();
        return false;
    }
    if (stored <= lastSequence)
        return true;
    lastSequence = stored;
    return spool.reserve(stored + sequenceReserve, error);
}

// Hands `take` the history's private part on the history's thread, unless the history is
// gone, or closed or opened again since the flusher of session `since` started.
template <typename Take>
void HistoryPrivate::postToHost(const std::shared_ptr<HostLink> &way, quint64 since, Take take)
{
    const QMutexLocker locker(&way->mutex);
    MHistory *host = way->host;
    if (!host)
        return;
    QMetaObject::invokeMethod(
        host,
        [host, since, take] {
            if (host->d->session == since && host->d->open)
                take(*host->d);
        },
        Qt::QueuedConnection);
}

void HistoryPrivate::startFlusher()
{
    FlusherSettings settings;
    settings.connection = connection;
    settings.table = table;
    settings.spoolPath = spoolPath;
    settings.writeTimeout = writeTimeout;
    settings.flushInterval = flushInterval;
    settings.loadCompressions = !status.storeReachable;
    const quint64 mine = session;
    link = std::make_shared<HostLink>();
    link->host = q;
    const std::shared_ptr<HostLink> way = link;
    flusher = new Flusher(
        settings,
        [way, mine](const FlushReport &report) {
            postToHost(way, mine, [report](HistoryPrivate &d) { d.takeReport(report); });
        },
        [way, mine](const QHash<QString, MHistoryCompression> &compressions) {
            postToHost(way, mine,
                       [compressions](HistoryPrivate &d) { d.takeCompressions(compressions); });
        });
    thread = new QThread;
    thread->setObjectName(QStringLiteral("kelvora-history-flusher"));
    flusher->moveToThread(thread);
    thread->start();
    Flusher *worker = flusher;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->start(); }, Qt::QueuedConnection);
}

void HistoryPrivate::wakeFlusher(bool force)
{
    if (!flusher)
        return;
    Flusher *worker = flusher;
    QMetaObject::invokeMethod(
        worker, [worker, force] { worker->wake(force); }, Qt::QueuedConnection);
}

void HistoryPrivate::stopFlusher()
{
    if (!thread)
        return;
    {
        const QMutexLocker locker(&link->mutex);
        link->host = nullptr;
    }
    link.reset();
    flusher->requestStop();
    Flusher *worker = flusher;
    // The thread ends once the flusher closed its connections there, after the step it is in.
    QMetaObject::invokeMethod(
        worker,
        [worker] {
            worker->finish();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    // Each step of the flusher is bounded by the write bound; a connection that hangs beyond
    // that is left to end on its own, and the thread deletes what it has then.
    if (thread->wait(
            QDeadlineTimer((Flusher::flushTimeoutFactor + 1) * qint64(writeTimeout) + 2000))) {
        delete worker;
        delete thread;
    } else {
        QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    }
    flusher = nullptr;
    thread = nullptr;
}

TagState &HistoryPrivate::tagState(const QString &tag)
{
    auto found = tags.find(tag);
    if (found == tags.end()) {
        found = tags.emplace(tag, std::make_unique<TagState>(compressions.value(tag))).first;
    }
    return *found->second;
}

// The first append of a tag after open(): its compressor continues from what the store
// holds. The stored tail becomes a point. Where the store cannot be asked, the part asks for
// that to happen when it is written.
void HistoryPrivate::resume(const QString &tag, TagState &state, TagPart &part)
{
    state.resumed = true;
    if (!direct || !ensureStore()) {
        part.promotesStoredTail = true;
        return;
    }
    MHistorySample last;
    bool hasLast = false;
    MHistorySample tail;
    bool hasTail = false;
    if (!history->tail(tag, &tail, &hasTail) || !history->lastPoint(tag, &last, &hasLast)) {
        storeFailed(agent->errorString());
        part.promotesStoredTail = true;
        return;
    }
    if (hasTail) {
        part.points.append(tail);
        state.compressor.resume(tail);
    } else if (hasLast) {
        state.compressor.resume(last);
    }
}

bool HistoryPrivate::compress(const QString &tag, const QVector<MHistorySample> &samples,
                              TagState &state, TagPart &part)
{
    for (int i = 0; i < samples.size(); ++i) {
        const MHistorySample &sample = samples.at(i);
        if (sample.quality > MHistorySample::Bad) {
            return fail(QStringLiteral("tag \"%1\": sample %2 (time %3) has the quality %4, "
                                       "which is none of 0 (good), 1 (stale) and 2 (bad)")
                            .arg(tag)
                            .arg(i + 1)
                            .arg(sample.time)
                            .arg(int(sample.quality)));
        }
        if (!std::isfinite(sample.value)) {
            return fail(QStringLiteral("tag \"%1\": sample %2 (time %3) has a value that is not "
                                       "finite")
                            .arg(tag)
                            .arg(i + 1)
                            .arg(sample.time));
        }
        if (!state.compressor.add(sample, part.points)) {
            return fail(QStringLiteral("tag \"%1\": sample %2 (time %3) is not later than the "
                                       "sample before it")
                            .arg(tag)
                            .arg(i + 1)
                            .arg(sample.time));
        }
    }
    part.samples = samples.size();
    if (state.compressor.hasHeld()) {
        part.tailChange = TagPart::SetTail;
        part.tail = state.compressor.held();
    } else {
        part.tailChange = TagPart::ClearTail;
    }
    state.pending = false;
    return true;
}

bool HistoryPrivate::nextSequence(qint64 *sequence)
{
    if (lastSequence >= spool.reservedSequence()) {
        QString error;
        if (!spool.reserve(lastSequence + sequenceReserve, &error))
            return fail(error);
    }
    *sequence = ++lastSequence;
    return true;
}

bool HistoryPrivate::store(Batch &batch)
{
    if (!nextSequence(&batch.sequence))
        return false;
    if (direct && ensureStore() && writeToStore(batch))
        return true;
    return writeToSpool(batch);
}

bool HistoryPrivate::ensureStore()
{
    QString error;
    if (history || reconnect(&error))
        return true;
    storeFailed(error);
    return false;
}

bool HistoryPrivate::writeToStore(const Batch &batch)
{
    MHistoryBatch written = batch.toHistoryBatch();
    written.setSource(spool.source());
    written.setSequence(batch.sequence);
    if (history->write(written)) {
        if (!status.storeReachable) {
            status.lastFlushError.clear();
            setReachable(true, QString());
        }
        return true;
    }
    storeFailed(agent->errorString());
    return false;
}

// A batch the store did not take keeps its sequence number in the spool: should the store
// have committed it after all, the flusher's write of it stores nothing.
bool HistoryPrivate::writeToSpool(const Batch &batch)
{
    qint64 dropped = 0;
    SpoolTotals totals;
    QString error;
    const PutResult result = spool.put(batch, spoolLimit, policy == MHistory::DropOldestWhenFull,
                                       &dropped, &totals, &error);
    if (result == PutResult::Failed)
        return fail(error);
    if (result == PutResult::Refused) {
        fail(error);
        emit q->spoolFull(batch.pointCount());
        return false;
    }
    takeTotals(totals);
    changed();
    if (dropped > 0)
        emit q->spoolFull(dropped);
    wakeFlusher(false);
    return true;
}

void HistoryPrivate::storeFailed(const QString &error)
{
    direct = false;
    status.lastFlushError = error;
    setReachable(false, error);
}

void HistoryPrivate::setReachable(bool reachable, const QString &error)
{
    if (status.storeReachable == reachable)
        return;
    status.storeReachable = reachable;
    changed();
    if (reachable)
        emit q->storeReached();
    else
        emit q->storeLost(error);
}

void HistoryPrivate::takeTotals(const SpoolTotals &totals)
{
    if (totals.version < totalsVersion)
        return;
    totalsVersion = totals.version;
    status.queuedPoints = totals.points;
    status.queuedSamples = totals.samples;
    status.oldestQueuedTime = totals.batches > 0 ? totals.oldest : 0;
    status.spoolBytes = totals.bytes;
    status.droppedPoints = totals.dropped;
}

void HistoryPrivate::takeReport(const FlushReport &report)
{
    const StatusFields before = status;
    savedSettings = std::max(savedSettings, report.savedSettings);
    if (report.hasTotals)
        takeTotals(report.totals);
    status.lastFlushError = report.error.isEmpty() ? report.damage : report.error;
    if (report.reachable && report.hasTotals && report.totals.batches == 0 &&
        report.totals.version >= totalsVersion)
        direct = true;
    if (!(before == status))
        changed();
    setReachable(report.reachable, report.error);
    if (report.flushedPoints > 0)
        emit q->flushed(report.flushedPoints);
    if (waiting)
        waiting->quit();
}

void HistoryPrivate::takeCompressions(const QHash<QString, MHistoryCompression> &loaded)
{
    for (auto it = loaded.begin(); it != loaded.end(); ++it) {
        if (setTags.contains(it.key()))
            continue;
        compressions.insert(it.key(), it.value());
        const auto found = tags.find(it.key());
        if (found != tags.end()) {
            found->second->compressor.setCompression(it.value());
            found->second->pending = true;
        }
    }
}

// Saved at once while appends go to the store, so that the host's and the flusher's writes do
// not meet there; otherwise, or when that fails, by the flusher when the store answers.
void HistoryPrivate::saveCompression(const QString &tag, const MHistoryCompression &compression)
{
    if (direct && ensureStore()) {
        QSqlDatabase db = agent->database();
        QString error;
        if (CompressionTable(table).save(db, tag, compression, &error))
            return;
        storeFailed(error);
    }
    const qint64 number = ++handedSettings;
    Flusher *worker = flusher;
    QMetaObject::invokeMethod(
        worker,
        [worker, tag, compression, number] {
            worker->saveCompression(tag, compression, number);
            worker->wake(false);
        },
        Qt::QueuedConnection);
}

bool HistoryPrivate::isFlushed() const
{
    return direct && savedSettings >= handedSettings;
}

// What new settings left to be stored goes to the store (or the spool) before closing.
void HistoryPrivate::storePending()
{
    Batch batch;
    for (const auto &entry : tags) {
        if (!entry.second->pending)
            continue;
        TagPart part;
        part.tag = entry.first;
        entry.second->compressor.flush(part.points);
        part.tailChange = TagPart::ClearTail;
        entry.second->pending = false;
        if (!part.points.isEmpty())
            batch.parts.append(part);
    }
    if (!batch.isEmpty())
        store(batch);
}

} // namespace kelvora::history

using kelvora::history::Batch;
using kelvora::history::TagPart;
using kelvora::history::TagState;

MHistory::MHistory(QObject *parent)
    : QObject(parent), d(std::make_unique<kelvora::history::HistoryPrivate>(this))
{
    d->status.spoolLimit = d->spoolLimit;
}

MHistory::~MHistory()
{
    close();
}

void MHistory::setTable(const QString &table)
{
    d->table = table;
}

QString MHistory::table() const
{
    return d->table;
}

void MHistory::setSpoolFile(const QString &path)
{
    d->spoolPath = path;
}

QString MHistory::spoolFile() const
{
    return d->spoolPath;
}

void MHistory::setSpoolLimit(qint64 bytes)
{
    d->spoolLimit = std::max<qint64>(1, bytes);
    d->status.spoolLimit = d->spoolLimit;
}

qint64 MHistory::spoolLimit() const
{
    return d->spoolLimit;
}

void MHistory::setSpoolPolicy(SpoolPolicy policy)
{
    d->policy = policy;
}

MHistory::SpoolPolicy MHistory::spoolPolicy() const
{
    return d->policy;
}

void MHistory::setWriteTimeout(int milliseconds)
{
    d->writeTimeout = std::max(1, milliseconds);
}

int MHistory::writeTimeout() const
{
    return d->writeTimeout;
}

void MHistory::setFlushInterval(int milliseconds)
{
    d->flushInterval = std::max(1, milliseconds);
}

int MHistory::flushInterval() const
{
    return d->flushInterval;
}

bool MHistory::open(const QString &connection)
{
    close();
    const QString problem = kelvora::history::connectionProblem(connection);
    if (!problem.isEmpty())
        return d->fail(problem);
    d->connection = connection;
    d->totalsVersion = -1;
    d->status = kelvora::history::StatusFields();
    d->status.spoolLimit = d->spoolLimit;
    d->compressions.clear();
    d->setTags.clear();
    d->tags.clear();
    d->handedSettings = 0;
    d->savedSettings = 0;
    if (!d->openSpool())
        return false;
    d->connectStore();
    d->direct =
        d->status.storeReachable && d->status.queuedPoints == 0 && d->status.spoolBytes == 0;
    ++d->session;
    d->open = true;
    d->startFlusher();
    if (!d->direct)
        d->wakeFlusher(true);
    emit statusChanged();
    if (!d->status.storeReachable)
        emit storeLost(d->status.lastFlushError);
    return true;
}

void MHistory::close()
{
    if (!d->open)
        return;
    d->storePending();
    d->stopFlusher();
    d->open = false;
    d->direct = false;
    d->history.reset();
    d->agent.reset();
    d->spool.close();
    d->spoolLock.reset();
    d->tags.clear();
}

bool MHistory::isOpen() const
{
    return d->open;
}

bool MHistory::append(const QString &tag, const QVector<MHistorySample> &samples)
{
    if (!d->open)
        return d->fail(QStringLiteral("the history is not open"));
    if (tag.isEmpty())
        return d->fail(QStringLiteral("a sample needs a tag"));
    if (samples.isEmpty())
        return true;
    TagState &state = d->tagState(tag);
    // Refused samples, or a batch kept nowhere, leave the compressor as it was.
    const TagState before = state;
    Batch batch;
    TagPart part;
    part.tag = tag;
    if (!state.resumed)
        d->resume(tag, state, part);
    if (!d->compress(tag, samples, state, part)) {
        state = before;
        return false;
    }
    batch.parts.append(part);
    if (!d->store(batch)) {
        state = before;
        return false;
    }
    return true;
}

bool MHistory::append(const QString &tag, const QVector<QPointF> &samples)
{
    QVector<MHistorySample> converted;
    converted.reserve(samples.size());
    for (int i = 0; i < samples.size(); ++i) {
        const double x = std::round(samples.at(i).x());
        if (!std::isfinite(x) || x < -9.2e18 || x > 9.2e18) {
            return d->fail(QStringLiteral("tag \"%1\": sample %2 has a time that is not a "
                                          "number of milliseconds")
                               .arg(tag)
                               .arg(i + 1));
        }
        MHistorySample sample;
        sample.time = qint64(x);
        sample.value = samples.at(i).y();
        converted.append(sample);
    }
    return append(tag, converted);
}

MHistoryCompression MHistory::compression(const QString &tag) const
{
    return d->compressions.value(tag);
}

bool MHistory::setCompression(const QString &tag, const MHistoryCompression &compression)
{
    if (!d->open)
        return d->fail(QStringLiteral("the history is not open"));
    if (tag.isEmpty() || tag.size() > kelvora::history::CompressionTable::maxTagLength)
        return d->fail(QStringLiteral("compression settings need a tag of 1 to %1 characters")
                           .arg(kelvora::history::CompressionTable::maxTagLength));
    QString why;
    if (!compression.isValid(&why))
        return d->fail(QStringLiteral("tag \"%1\": %2").arg(tag, why));
    d->compressions.insert(tag, compression);
    d->setTags.insert(tag);
    const auto found = d->tags.find(tag);
    if (found != d->tags.end()) {
        found->second->compressor.setCompression(compression);
        found->second->pending = true;
    }
    d->saveCompression(tag, compression);
    return true;
}

MHistoryStatus MHistory::status() const
{
    MHistoryStatus status;
    status.d->fields = d->status;
    return status;
}

bool MHistory::flushNow(int timeoutMs)
{
    if (!d->open)
        return d->fail(QStringLiteral("the history is not open"));
    d->wakeFlusher(true);
    const QDeadlineTimer deadline(std::max(0, timeoutMs));
    while (!d->isFlushed()) {
        if (deadline.hasExpired())
            return d->fail(QStringLiteral("the spool was not flushed within %1 ms%2")
                               .arg(timeoutMs)
                               .arg(d->status.lastFlushError.isEmpty()
                                        ? QString()
                                        : QStringLiteral(": ") + d->status.lastFlushError));
        QEventLoop loop;
        QTimer::singleShot(int(std::max<qint64>(1, deadline.remainingTime())), &loop,
                           &QEventLoop::quit);
        d->waiting = &loop;
        loop.exec();
        d->waiting = nullptr;
        if (!d->open)
            return d->fail(QStringLiteral("the history was closed"));
    }
    return true;
}

QString MHistory::errorString() const
{
    return d->lastError;
}
