#ifndef KELVORA_WIDGETS_MTRENDSOURCE_H
#define KELVORA_WIDGETS_MTRENDSOURCE_H

#include "kelvora_widgets_export.h"

#include <QPointF>
#include <QString>
#include <QVector>
#include <QtGlobal>

/// Where MTrendWidget reads the stored history of its curves from (MTrendWidget::setSource()).
///
/// The widget owns its source and calls it on a reader thread of its own only, one call at a
/// time, never on the GUI thread: a source opens what it needs (its own database connection,
/// say) on its first call there, and may take its time, as the widget never waits for it.
class KELVORA_WIDGETS_EXPORT MTrendSource
{
public:
    MTrendSource() = default;
    MTrendSource(const MTrendSource &) = delete;
    MTrendSource &operator=(const MTrendSource &) = delete;
    /// Closes what the source opened; called on the reader thread when the widget lets it go.
    virtual ~MTrendSource();

    /// Fills `points` with the stored points of `tag` from `fromMs` to `toMs` (milliseconds
    /// since 1970 UTC, both included), in time order: x the time, y the value. With `columns`
    /// above 0 the range is drawn in that many pixel columns, and the source may give fewer
    /// points as long as each column keeps its lowest and highest value at their own times;
    /// with 0, every stored point. Returns false with `error` (naming what failed, never a
    /// password) when the points cannot be read; `points` are then not used.
    virtual bool read(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                      QVector<QPointF> &points, QString &error) = 0;
};

#endif
