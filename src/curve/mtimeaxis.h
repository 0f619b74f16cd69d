#ifndef KELVORA_CURVE_MTIMEAXIS_H
#define KELVORA_CURVE_MTIMEAXIS_H

#include "curve/mbaseaxis.h"

#include <QDateTime>

/// The time axis of a trend curve: its time range, interval and modes, carried and persisted
/// for the drawing code. Times are persisted as ISO 8601 text, a null time as empty text.
class KELVORA_EXPORT MTimeAxis : public MBaseAxis
{
public:
    /// The base defaults, null times, `maxInterval` 5, relative time mode on, real-time off.
    explicit MTimeAxis(MBaseCurve *curve);
    ~MTimeAxis() override;

    /// "TimeAxis".
    QString TagName() override;
    /// true.
    bool IsTimeType() override;
    /// After the base record: real-time and relative modes (8 bits each), `maxInterval`
    /// (16 bits, sign-extended on reading), then maxTime, maxTimeNow, minTime, minTimeNow.
    void ReadData(int version, QDataStream *stream) override;
    void WriteData(int version, QDataStream *stream) override;
    /// After the base attributes: RealTimeMode, RelativeTimeMode, MaxInterval, MaxTime,
    /// MaxTimeNow, MinTime, MinTimeNow.
    void ReadXml(QDomElement *element) override;
    void WriteXml(QDomElement *element) override;

    /// The end of the time range; null at first (attribute MaxTime).
    QDateTime maxTime;
    /// The start of the time range; null at first (attribute MinTime).
    QDateTime minTime;
    /// The start of the range in real-time mode; null at first (attribute MinTimeNow).
    QDateTime minTimeNow;
    /// The end of the range in real-time mode; null at first (attribute MaxTimeNow).
    QDateTime maxTimeNow;
    /// The largest interval; 5 at first (attribute MaxInterval). Streams carry it in 16 bits.
    int maxInterval = 5;
    /// Whether times are shown relative to the start of the range; true at first (attribute
    /// RelativeTimeMode).
    bool relativeTimeMode = true;
    /// Whether the axis follows the current time; false at first (attribute RealTimeMode).
    bool realTimeMode = false;
};

#endif
