/*
 * Holds the compression settings of one tag in implicitly shared data, checks them as a whole and
 * turns methods into stored names and back. Setters accept any value unchecked, so fields can be
 * changed in any order, and isValid() then judges the combination through two helpers that return
 * the first fault as text. Percent deviations are converted by absoluteDeviation(), whose result
 * is part of that check.
 */
#include "history/mhistorycompression.h"

#include <QLocale>

#include <cmath>

namespace kelvora::history {

// The reference count from QSharedData lets copies of a setting share one block until one of them
// is changed.
class CompressionData : public QSharedData
{
public:
    MHistoryCompression::Method method = MHistoryCompression::None;
    double deviation = 0.0;
    bool percent = false;
    double spanLow = 0.0;
    double spanHigh = 100.0;
    qint64 minInterval = 0;
    qint64 maxInterval = 0;
};

namespace {

QString number(double value)
{
    // Shortest form that reads back as the same double, so a message shows 0.1 as "0.1" without
    // rounding away digits.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The first reason the method, deviation and span do not hold together, or an empty text.
QString deviationError(const CompressionData &d, double absolute)
{
    if (d.method != MHistoryCompression::None && d.method != MHistoryCompression::Deadband &&
        d.method != MHistoryCompression::SwingingDoor)
        return QStringLiteral("method %1 is none of none, deadband, swinging-door")
            .arg(int(d.method));
    // Must precede the sign check: NaN < 0.0 is false, so NaN would pass that one.
    if (!std::isfinite(d.deviation))
        return QStringLiteral("deviation %1 is not a finite number").arg(number(d.deviation));
    if (d.deviation < 0.0)
        return QStringLiteral("deviation %1 is below 0").arg(number(d.deviation));
    if (!std::isfinite(d.spanLow) || !std::isfinite(d.spanHigh))
        return QStringLiteral("span %1 to %2 is not of finite numbers")
            .arg(number(d.spanLow), number(d.spanHigh));
    // The span matters only for percent deviations. Equal ends are refused too, as they leave no
    // width to take a percent of.
    if (d.percent && !(d.spanLow < d.spanHigh))
        return QStringLiteral("span low %1 is not below span high %2 (deviation in percent)")
            .arg(number(d.spanLow), number(d.spanHigh));
    // Finite inputs can still overflow: a span of -1e308 to 1e308 has an infinite width.
    if (!std::isfinite(absolute))
        return QStringLiteral("deviation %1 % of the span %2 to %3 is not a finite number")
            .arg(number(d.deviation), number(d.spanLow), number(d.spanHigh));
    return {};
}

// The first reason the intervals do not hold together, or an empty text.
QString intervalError(const CompressionData &d)
{
    if (d.minInterval < 0)
        return QStringLiteral("min interval %1 ms is below 0").arg(d.minInterval);
    if (d.maxInterval < 0)
        return QStringLiteral("max interval %1 ms is below 0").arg(d.maxInterval);
    // 0 means no limit, so the two are compared only when both are set: 5000 with 0 passes, 5000
    // with 1000 does not, and equal values pass.
    if (d.minInterval > 0 && d.maxInterval > 0 && d.minInterval > d.maxInterval)
        return QStringLiteral("min interval %1 ms is above max interval %2 ms")
            .arg(d.minInterval)
            .arg(d.maxInterval);
    return {};
}

} // namespace
} // namespace kelvora::history

using kelvora::history::CompressionData;

MHistoryCompression::MHistoryCompression() : d(new CompressionData) {}

// Copies, moves and the destructor are defaulted here because they need the complete
// CompressionData, which the header only declares.
MHistoryCompression::MHistoryCompression(const MHistoryCompression &other) = default;
MHistoryCompression &MHistoryCompression::operator=(const MHistoryCompression &other) = default;
MHistoryCompression::MHistoryCompression(MHistoryCompression &&other) noexcept = default;
MHistoryCompression &MHistoryCompression::operator=(MHistoryCompression &&other) noexcept = default;
MHistoryCompression::~MHistoryCompression() = default;

bool MHistoryCompression::operator==(const MHistoryCompression &other) const
{
    // Unmodified copies share one block, which settles the comparison without looking at the
    // fields.
    return d == other.d ||
           (d->method == other.d->method && d->deviation == other.d->deviation &&
            d->percent == other.d->percent && d->spanLow == other.d->spanLow &&
            d->spanHigh == other.d->spanHigh && d->minInterval == other.d->minInterval &&
            d->maxInterval == other.d->maxInterval);
}

MHistoryCompression::Method MHistoryCompression::method() const
{
    return d->method;
}

void MHistoryCompression::setMethod(Method method)
{
    // Non-const access through d detaches first, so copies sharing the block keep their old value.
    // The other setters rely on this too.
    d->method = method;
}

double MHistoryCompression::deviation() const
{
    return d->deviation;
}

void MHistoryCompression::setDeviation(double deviation)
{
    d->deviation = deviation;
}

bool MHistoryCompression::isPercent() const
{
    return d->percent;
}

void MHistoryCompression::setPercent(bool percent)
{
    d->percent = percent;
}

double MHistoryCompression::spanLow() const
{
    return d->spanLow;
}

double MHistoryCompression::spanHigh() const
{
    return d->spanHigh;
}

void MHistoryCompression::setSpan(double low, double high)
{
    d->spanLow = low;
    d->spanHigh = high;
}

qint64 MHistoryCompression::minInterval() const
{
    return d->minInterval;
}

void MHistoryCompression::setMinInterval(qint64 ms)
{
    d->minInterval = ms;
}

qint64 MHistoryCompression::maxInterval() const
{
    return d->maxInterval;
}

void MHistoryCompression::setMaxInterval(qint64 ms)
{
    d->maxInterval = ms;
}

double MHistoryCompression::absoluteDeviation() const
{
    if (!d->percent)
        return d->deviation;
    // For example, 2 percent of a span from 50 to 250 is 2 / 100 * 200 = 4.
    return d->deviation / 100.0 * (d->spanHigh - d->spanLow);
}

bool MHistoryCompression::isValid(QString *error) const
{
    QString reason = kelvora::history::deviationError(*d, absoluteDeviation());
    if (reason.isEmpty())
        reason = kelvora::history::intervalError(*d);
    // Written on success as well: a valid setting empties the caller's text.
    if (error)
        *error = reason;
    return reason.isEmpty();
}

QString MHistoryCompression::methodName(Method method)
{
    switch (method) {
    case Deadband:
        return QStringLiteral("deadband");
    case SwingingDoor:
        return QStringLiteral("swinging-door");
    case None:
        // A value outside the enum also ends up as "none".
        break;
    }
    return QStringLiteral("none");
}

bool MHistoryCompression::methodFromName(const QString &name, Method *method)
{
    // Matching against methodName() keeps both directions in step. The match is exact and
    // case-sensitive, and a new method must be added to this list to be read back.
    for (Method candidate : {None, Deadband, SwingingDoor}) {
        if (name == methodName(candidate)) {
            *method = candidate;
            return true;
        }
    }
    return false;
}
