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

    QDateTime maxTime;
    QDateTime minTime;
    QDateTime minTimeNow;
    QDateTime maxTimeNow;
    int maxInterval = 5;
    bool relativeTimeMode = true;
    bool realTimeMode = false;
};

#endif
