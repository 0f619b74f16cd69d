#ifndef KELVORA_SQL_MSQLHISTORY_H
#define KELVORA_SQL_MSQLHISTORY_H

#include "kelvora_sql_export.h"

#include <QPointF>
#include <QString>
#include <QVector>

class MSqlDataAgent;

/// The samples of trend curves in a table of the agent's database, and their reads into a
/// curve's points.
///
/// The table (name given at construction, "kelvora_history" by default) has the columns
/// `tag` (text, the curve's tag), `t` (BIGINT, the time in milliseconds since the epoch, UTC)
/// and `value` (DOUBLE PRECISION), and the index `<table>_range` on (tag, t, value), which
/// serves a range read of one tag without touching the table itself. A tag may hold several
/// samples at one time.
///
/// Beside it, the table `<table>_minute` keeps per tag and minute (`b` = t / 60000) the first
/// and last time and the lowest and highest value (`tmin`, `tmax`, `vmin`, `vmax`; primary key
/// (tag, b)), so that a long range is read from one row per minute instead of every sample.
/// append() keeps it current; after samples were written or deleted by other means, call
/// summarize(). create() makes both tables.
///
/// A point is a sample as a trend draws it: x the time in milliseconds since the epoch (as a
/// double), y the value. The history uses the agent's connection and does not own the agent,
/// which must outlive it; errors are the agent's errorText().
class KELVORA_SQL_EXPORT MSqlHistory
{
public:
    /// The history in `table` of the database `agent` is connected to.
    explicit MSqlHistory(MSqlDataAgent &agent,
                         const QString &table = QStringLiteral("kelvora_history"));

    /// Creates the table and its index where they do not exist yet.
    bool create();
    /// Appends `samples` (x the time in milliseconds, y the value) to the tag `tag` in one
    /// transaction: all of them, or on error none. A time that is not a whole number of
    /// milliseconds is rounded to the nearest.
    bool append(const QString &tag, const QVector<QPointF> &samples);
    /// Builds the per-minute table again from the samples, in one transaction.
    bool summarize();
    /// The samples of `tag` from `fromMs` to `toMs` (both included), ordered by time, for a
    /// trend `columns` pixel columns wide. A range that holds up to four samples per column
    /// gives every sample. A longer one is split into `columns` buckets of equal time, and
    /// the database gives each bucket's minimum and maximum: a bucket becomes two points, its
    /// minimum at the time of its first sample and its maximum at the time of its last (one
    /// point when both coincide), so a spike of one sample still reaches its column. Where a
    /// bucket spans two minutes or more, the whole minutes inside the range are read from the
    /// per-minute table (a minute counts in the bucket its first time falls in) and only the
    /// samples of the partial minutes at the range's ends are read one by one. Empty, with
    /// `*ok` false, when `columns` is below 1, `toMs` before `fromMs`, or the read fails.
    QVector<QPointF> read(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                          bool *ok = nullptr) const;
    /// The name of the table.
    QString table() const;

private:
    bool readEvery(const QString &tag, qint64 fromMs, qint64 toMs, int limit,
                   QVector<QPointF> &points) const;
    bool readBuckets(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                     QVector<QPointF> &points) const;
    bool readMinutes(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                     QVector<QPointF> &points) const;
    bool checkTable() const;
    bool addMinutes(const QString &tag, const QVector<QPointF> &samples) const;
    QString minuteTable() const;

    MSqlDataAgent &agent;
    QString tableName;
};

#endif
