#ifndef KELVORA_HISTORY_MHISTORYREADER_H
#define KELVORA_HISTORY_MHISTORYREADER_H

#include "kelvora_history_export.h"

#include <sql/mhistorysample.h>

#include <QPointF>
#include <QString>
#include <QVector>

#include <memory>

namespace kelvora::history {
struct ReaderPrivate;
}

/// Reads a history (MSqlHistory's tables) through a read-only connection of its own, for use
/// on one thread: a trend's reader thread, say. The connection is made on the first read, in
/// the thread that makes it, and lives there; every later call must come from that thread.
/// A read-only agent never creates an SQLite file and refuses to write. Errors never show a
/// password.
class KELVORA_HISTORY_EXPORT MHistoryReader
{
public:
    /// A reader of the history table `table` in the database `connection` names (a text as
    /// MSqlDataAgent::Connect takes it). Connects nothing yet.
    explicit MHistoryReader(const QString &connection,
                            const QString &table = QStringLiteral("kelvora_history"));
    /// Closes the connection; call it on the thread that read (or before any read).
    ~MHistoryReader();
    MHistoryReader(const MHistoryReader &) = delete;
    MHistoryReader &operator=(const MHistoryReader &) = delete;

    /// The points of `tag` from `fromMs` to `toMs` (both included), in time order, as
    /// MTrendSource::read takes them: with `columns` 0 every stored point (and the tail), at
    /// most maxPoints of them; else MSqlHistory::read for that many columns. False with
    /// `error` (naming the tag) when the connection or the read fails, or the range holds
    /// more than maxPoints points; `points` is then empty.
    bool read(const QString &tag, qint64 fromMs, qint64 toMs, int columns, QVector<QPointF> &points,
              QString &error);
    /// Each of `columns` columns' lowest and highest point at their own times, with their
    /// qualities (MSqlHistory::readExtremes). False with `error` as read().
    bool readExtremes(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                      QVector<MHistorySample> &points, QString &error);

    /// The most points read() gives for `columns` 0.
    static constexpr int maxPoints = 2000000;

private:
    std::unique_ptr<kelvora::history::ReaderPrivate> d;
};

#endif
