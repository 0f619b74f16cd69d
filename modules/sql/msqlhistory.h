#ifndef KELVORA_SQL_MSQLHISTORY_H
#define KELVORA_SQL_MSQLHISTORY_H

#include "kelvora_sql_export.h"
#include "mhistorybatch.h"
#include "mhistorysample.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <initializer_list>
#include <memory>

class MSqlDataAgent;
struct MHistorySample;
namespace kelvora::sql {
struct HistoryPrivate;
}

/// The samples of trend curves in a table of the agent's database, and their reads into a
/// curve's points.
///
/// The table (name given at construction, "kelvora_history" by default) has the columns
/// `tag` (text, the curve's tag), `t` (BIGINT, the time in milliseconds since the epoch, UTC),
/// `value` (DOUBLE PRECISION) and `quality` (SMALLINT, MHistorySample::Quality), and the index
/// `<table>_range` on (tag, t, value), which serves a range read of one tag without touching
/// the table itself. A tag may hold several points at one time. On PostgreSQL a table made by
/// create() is partitioned by month (`<table>_pYYYYMM`, and `<table>_pother` for times outside
/// the years 1900 to 2399).
///
/// Beside it, the levels `<table>_minute`, `<table>_hour` and `<table>_day` keep per tag and
/// unit (`b` = t / unit, rounded towards zero) the first and last time, the lowest and highest
/// value and the earliest times of those two values (`tmin`, `tmax`, `vmin`, `vmax`, `tlow`,
/// `thigh`; primary key (tag, b)), so that a long range is read from one row per unit instead
/// of every point; `<table>_tags` keeps per tag the raw samples received, the points stored
/// and the tail (the newest raw sample that is not a point), `<table>_sources` the last batch
/// sequence stored per source, `<table>_meta` the time before which retention removed rows.
/// write() and append() keep them all current; after points were written or deleted by other
/// means, call summarize(). create() makes the tables.
///
/// A point is a sample as a trend draws it: x the time in milliseconds since the epoch (as a
/// double), y the value. The history uses the agent's connection and does not own the agent,
/// which must outlive it; errors are the agent's errorString().
class KELVORA_SQL_EXPORT MSqlHistory
{
public:
    /// The history in `table` of the database `agent` is connected to.
    explicit MSqlHistory(MSqlDataAgent &agent,
                         const QString &table = QStringLiteral("kelvora_history"));
    /// A second history on the same agent and table.
    MSqlHistory(const MSqlHistory &other);
    /// Not assignable: a history stays on the agent it was made for.
    MSqlHistory &operator=(const MSqlHistory &) = delete;
    /// Leaves the agent and the tables as they are.
    ~MSqlHistory();

    /// Creates the tables and the index where they do not exist yet (on PostgreSQL a new
    /// table is partitioned by month), and upgrades those of earlier versions: a table
    /// without `quality` gets it (every row Good), a per-minute table without `tlow` or
    /// `thigh` gets what it lacks, and a level or the tags table made beside rows already
    /// stored is built from them; all in one transaction: on error everything stays as it
    /// was. write() and append() upgrade the same way.
    bool create();
    /// Appends `samples` (x the time in milliseconds, y the value, quality Good) to the tag
    /// `tag` as write() does, each sample a point and a raw sample: all of them, or on error
    /// none (the samples are checked before anything is written). The samples may come in any
    /// order. A time that is not a whole number of milliseconds is rounded to the nearest; a
    /// time that is not finite or lies outside the 64-bit range of milliseconds, or a value
    /// that is not finite, is an error naming the sample.
    bool append(const QString &tag, const QVector<QPointF> &samples);
    /// As append() with a vector of points; lets a braced list of (time, value) pairs name
    /// the points without naming the type.
    bool append(const QString &tag, std::initializer_list<QPointF> samples);
    /// Builds the three levels again from the rows of the table, in one transaction. Where
    /// retention removed rows (rawFrom()), the levels' rows of the units before it stay as
    /// they are, and the unit across it takes the rows still there on top of what it holds.
    bool summarize();
    /// The samples of `tag` from `fromMs` to `toMs` (both included), ordered by time, for a
    /// trend `columns` pixel columns wide (1 to maxColumns). A range that holds up to four
    /// samples per column gives every sample. A longer one is split into `columns` spans of
    /// equal time, and each column gives its lowest and its highest sample, each at its own
    /// time (the earliest one when a value repeats): at most two points per column, so a
    /// spike of one sample always reaches its own column. Where each column spans two
    /// minutes or more, the per-minute table only narrows which samples are read: a minute
    /// that lies within one column gives its stored extremes; of a minute across a column
    /// start or an end of the range, the database finds the extremes its row leaves open
    /// from the samples. Every point lies within the range.
    /// Rows the database gives that are not samples of the range (NULLs, values of other
    /// types, NaN, times outside the range) are left out; a per-minute row that does not
    /// hold together (a NULL `tlow` or `thigh` included) is not trusted, and its minute is
    /// read as one across a column start: the database finds the extremes of each of its
    /// parts from the samples. Empty, with `*ok` false, when `columns` is out of its bounds,
    /// `toMs` before `fromMs`, or the read fails.
    QVector<QPointF> read(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                          bool *ok = nullptr) const;
    /// The samples of each of `tags` over the same range, as read() gives them, in the order
    /// of `tags`: the tables are checked once and the reads share one transaction, so that a
    /// host that shows many curves pays little per curve (on SQLite the reads hold one shared
    /// lock until the last is done). Empty, with `*ok` false, when read() would fail for any
    /// of them; errorString() names the tag.
    QVector<QVector<QPointF>> read(const QStringList &tags, qint64 fromMs, qint64 toMs, int columns,
                                   bool *ok = nullptr) const;
    /// The extremes of the stored points of `tag` from `fromMs` to `toMs` (both included) in
    /// `columns` pixel columns (1 to maxColumns), in time order: per column its lowest and its
    /// highest point, each at its own time and with its own quality (the earliest one when a
    /// value repeats), one point when they are the same, nothing for an empty column, however
    /// few points the range holds. The column of a time t is
    /// floor((t - fromMs) * columns / (toMs - fromMs + 1)). The tail of the tag counts as one of
    /// its points. Empty, with `*ok` false, when `columns` is out of its bounds, `toMs` before
    /// `fromMs`, or the read fails.
    QVector<MHistorySample> readExtremes(const QString &tag, qint64 fromMs, qint64 toMs,
                                         int columns, bool *ok = nullptr) const;
    /// Takes one point of a readPoints(); false stops the read.
    using PointHandler = std::function<bool(const MHistorySample &)>;
    /// Hands every stored point of `tag` from `fromMs` to `toMs` (both included), and its tail
    /// when it lies there, to `onPoint` in time order, as the database gives them: memory does
    /// not grow with the range. True when the read ended or `onPoint` stopped it; false when
    /// `toMs` is before `fromMs` or the read failed.
    bool readPoints(const QString &tag, qint64 fromMs, qint64 toMs,
                    const PointHandler &onPoint) const;
    /// The name of the table.
    QString table() const;

    /// Writes `batch` in one transaction: its points as rows of the table (each tag's points
    /// in time order), the three levels, the tags' counters and tails, and for a batch with a
    /// source its sequence; on any error none of it. A batch with a source whose sequence is
    /// not above the one stored for that source was written before: nothing is written, the
    /// result is true and wasStored() says so. The points are checked before anything is
    /// written: a value that is not finite, a quality outside Good..Bad, a time out of the
    /// 64-bit range of milliseconds or a point earlier than the one before it of its tag is
    /// an error naming the tag and the point; so is a source with a sequence below 1.
    /// The table itself must exist (create() makes it; without it the write fails naming the
    /// table); the tables beside it that are missing or of an earlier version are made or
    /// upgraded as create() does, in the same transaction.
    bool write(const MHistoryBatch &batch);
    /// Whether the last write() found its batch stored already (and wrote nothing).
    bool wasStored() const;
    /// Writes `points` of `tag` as a batch without source whose raw samples are the points.
    bool append(const QString &tag, const QVector<MHistorySample> &points);
    /// The last sequence stored from `source`; 0 when none. On a failed read 0 and `*ok`
    /// false.
    qint64 storedSequence(const QString &source, bool *ok = nullptr) const;
    /// Retention: removes the rows of the table with a time before `cutoffMs`; the levels,
    /// counters and tails stay. First, in one transaction, rawFrom() becomes the later of what
    /// it was and `cutoffMs` and, on a partitioned PostgreSQL table, the months that end at or
    /// before it are dropped; then the rows left before it are deleted tag by tag, a bounded
    /// number per statement and transaction. False when a step fails: what was removed stays
    /// removed, and a second call finishes the work.
    bool removeBefore(qint64 cutoffMs);
    /// The time before which retention removed the rows of the table; the lowest qint64 when
    /// it never did. On a failed read that, with `*ok` false.
    qint64 rawFrom(bool *ok = nullptr) const;
    /// The tags that were ever written through write() or append(), sorted. Empty with
    /// `*ok` false on a failed read.
    QStringList tags(bool *ok = nullptr) const;
    /// The raw samples received and the points stored of `tag` (either pointer may be
    /// null). False for a tag never written (errorString() says so) or a failed read.
    bool tagCounts(const QString &tag, qint64 *samples, qint64 *points) const;
    /// The stored tail of `tag` (the newest raw sample that is not a point): `*found` says
    /// whether there is one. False on a failed read.
    bool tail(const QString &tag, MHistorySample *sample, bool *found) const;
    /// The newest row of the table for `tag` (of several at one time, any of them): `*found`
    /// says whether there is one. False on a failed read.
    bool lastPoint(const QString &tag, MHistorySample *sample, bool *found) const;

    /// The most pixel columns a read takes.
    static constexpr int maxColumns = 65536;

private:
    std::unique_ptr<kelvora::sql::HistoryPrivate> d;
};

#endif
