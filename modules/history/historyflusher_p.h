#ifndef KELVORA_HISTORY_HISTORYFLUSHER_P_H
#define KELVORA_HISTORY_HISTORYFLUSHER_P_H

#include "history/mhistorycompression.h"
#include "historyspool_p.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class MSqlDataAgent;
class MSqlHistory;
class QTimer;

namespace kelvora::history {

// What the flusher tells the host's thread after each attempt.
struct FlushReport
{
    bool reachable = false;
    // Why the last attempt failed; empty after one that succeeded.
    QString error;
    // A batch of the spool that could not be read back and was dropped.
    QString damage;
    bool hasTotals = false;
    SpoolTotals totals;
    qint64 flushedPoints = 0;
    // How many of the compression settings handed to the flusher are saved.
    qint64 savedSettings = 0;
};

// What the flusher works with, fixed when the history opens.
struct FlusherSettings
{
    QString connection;
    QString table;
    QString spoolPath;
    int writeTimeout = 1000;
    int flushInterval = 2000;
    // Whether the host's thread could not load the compression settings at open.
    bool loadCompressions = false;
};

// The flusher: lives on the history's thread, with a store connection and a spool connection
// of its own, both opened there. It hears from the host's thread through queued calls and
// answers through `report` and `loaded`, which post to the host's thread.
class Flusher : public QObject
{
public:
    using Report = std::function<void(const FlushReport &)>;
    using Loaded = std::function<void(const QHash<QString, MHistoryCompression> &)>;

    Flusher(const FlusherSettings &settings, Report report, Loaded loaded);
    ~Flusher() override;

    // Thread-safe: the flusher stops between two steps.
    void requestStop() { stopping = true; }

    // The following run on the flusher's thread.
    // Opens the spool; the store is connected when there is something to do.
    void start();
    // Writes what waits. Unless `force`, a flusher waiting to try the store again keeps
    // waiting.
    void wake(bool force);
    // Saves the settings of `tag` (the `number`th handed over) at the next attempt.
    void saveCompression(const QString &tag, const MHistoryCompression &compression, qint64 number);
    // Closes both connections.
    void finish();

    // The most spooled batches, and about the most points, that one write takes.
    static constexpr int maxGroupBatches = 256;
    static constexpr qint64 maxGroupPoints = 20000;
    // The flusher's statement limit in write bounds: it waits for nobody but itself.
    static constexpr int flushTimeoutFactor = 4;

private:
    bool ensureStore(QString *error);
    bool saveSettings(QString *error);
    bool loadSettings(QString *error);
    bool flushOnce(bool *drained, qint64 *points, QString *damage, QString *error);
    bool promoteStoredTails(Batch &group, QString *error);
    void attempt();
    void failed(const QString &error);
    void send(FlushReport report);
    QString storeError() const;

    FlusherSettings settings;
    Report report;
    Loaded loaded;
    std::atomic<bool> stopping{false};
    Spool spool;
    QString spoolError;
    MSqlDataAgent *agent = nullptr;
    std::unique_ptr<MSqlHistory> history;
    bool connected = false;
    QTimer *retry;
    QMap<QString, MHistoryCompression> unsaved;
    qint64 handedSettings = 0;
    qint64 savedSettings = 0;
    // The size of the next group: halved after a failed write, doubled after one that
    // succeeded, up to the most.
    int groupBatches = maxGroupBatches;
    qint64 groupPoints = maxGroupPoints;
};

} // namespace kelvora::history

#endif
