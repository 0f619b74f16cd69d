/*
 * Places ticks on round local times and dates of a time zone and labels them. calendarTicks
 * refuses unusable arguments, then chooses by unit: steps up to hours go to clockTicks, which adds
 * milliseconds and realigns when the UTC offset changes, and longer ones go to dateTicks, which
 * walks calendar dates. labelOf then writes the text of each tick. Times are passed around as UTC
 * milliseconds since the epoch, and local time is derived from them through the zone.
 */
#include "widgets/calendarticks_p.h"

#include <QDateTime>
#include <QLocale>

namespace kelvora::widgets {

namespace {

constexpr qint64 secondMs = 1000;
constexpr qint64 hourMs = 3600 * secondMs;
constexpr qint64 dayMs = 24 * hourMs;
// The farthest a change of offset is looked for around a tick: changes are months apart,
// and move the clock by at most a few hours.
constexpr qint64 changeReach = 3 * hourMs;

// Gives a remainder from 0 to step - 1 for times before 1970 too: `%` keeps the sign, so -1 % 1000
// is -1 and becomes 999.
qint64 positiveRemainder(qint64 value, qint64 step)
{
    const qint64 r = value % step;
    return r < 0 ? r + step : r;
}

qint64 offsetMs(const QTimeZone &zone, qint64 t)
{
    return qint64(zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(t, zone))) * secondMs;
}

// The first time from `t` on whose local time is a whole multiple of `step`.
qint64 nextWhole(const QTimeZone &zone, qint64 t, qint64 step)
{
    // Rounds in local time but returns UTC: at UTC+5:30 with a step of 1 h, t = 0 is 05:30 local,
    // r is 30 min, and the result is 30 min later, 06:00 local. The offset at `t` is taken to hold
    // up to the result.
    const qint64 r = positiveRemainder(t + offsetMs(zone, t), step);
    return r == 0 ? t : t + step - r;
}

// Whether the local time at `t` occurs at another time too (the hour repeated when the
// clocks go back).
bool isRepeated(const QTimeZone &zone, qint64 t)
{
    // The same local time under the other offset would lie at t + offset - other, and counts only
    // if that offset is in force there. With clocks going from UTC+2 to UTC+1 at 01:00 UTC, 00:30
    // UTC is 02:30 local; the candidate 01:30 UTC has UTC+1 and reads 02:30 again.
    const qint64 offset = offsetMs(zone, t);
    for (const qint64 near : {t - changeReach, t + changeReach}) {
        const qint64 other = offsetMs(zone, near);
        if (other != offset && offsetMs(zone, t + offset - other) == other)
            return true;
    }
    return false;
}

QString zoneMark(const QDateTime &local)
{
    const QString abbreviation = local.timeZoneAbbreviation();
    if (!abbreviation.isEmpty())
        return abbreviation;
    // The sign is written apart from the digits, as they come from the absolute value: -12600 s is
    // 210 minutes and gives "UTC-03:30".
    const int offset = local.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return QStringLiteral("UTC%1%2:%3")
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString labelOf(const QTimeZone &zone, qint64 t, CalendarStep::Unit unit)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(t, zone);
    const QLocale c = QLocale::c();
    switch (unit) {
    case CalendarStep::Second:
    case CalendarStep::Minute:
    case CalendarStep::Hour: {
        // A tick at midnight shows its date instead of 00:00, so a new day can be seen among clock
        // times.
        const bool midnight = local.time() == QTime(0, 0);
        QString text =
            midnight ? c.toString(local, QStringLiteral("d MMM"))
                     : c.toString(local, unit == CalendarStep::Second ? QStringLiteral("hh:mm:ss")
                                                                      : QStringLiteral("hh:mm"));
        if (isRepeated(zone, t))
            text += QLatin1Char(' ') + zoneMark(local);
        return text;
    }
    case CalendarStep::Day:
        return c.toString(local, QStringLiteral("d MMM"));
    case CalendarStep::Month:
        return c.toString(local, QStringLiteral("MMM yyyy"));
    case CalendarStep::Year:
        break;
    }
    return c.toString(local, QStringLiteral("yyyy"));
}

// Only for seconds, minutes and hours: a longer unit would be counted as hours. Both callers sort
// those out first.
qint64 stepMs(const CalendarStep &step)
{
    switch (step.unit) {
    case CalendarStep::Second:
        return step.count * secondMs;
    case CalendarStep::Minute:
        return step.count * 60 * secondMs;
    default:
        break;
    }
    return step.count * hourMs;
}

QVector<qint64> clockTicks(qint64 startMs, qint64 endMs, qint64 step, const QTimeZone &zone,
                           int most)
{
    QVector<qint64> times;
    qint64 t = nextWhole(zone, startMs, step);
    t = nextWhole(zone, t, step); // the offset at the start may differ from that at the tick
    while (t <= endMs && times.size() < most) {
        times.append(t);
        const qint64 next = t + step;
        // While the offset stays the same, adding a step keeps the local time whole. After a
        // change it may not: with 6 h steps and clocks set back an hour, 00:00 is followed by
        // 05:00, which nextWhole moves on to 06:00.
        t = offsetMs(zone, next) == offsetMs(zone, t) ? next : nextWhole(zone, next, step);
    }
    return times;
}

// The first date from the local date of `startMs` on whose start is not before it and which
// `aligned` accepts, then every `count` days, months or years.
QVector<qint64> dateTicks(qint64 startMs, qint64 endMs, const CalendarStep &step,
                          const QTimeZone &zone, int most)
{
    const auto advance = [&](const QDate &d, int n) {
        return step.unit == CalendarStep::Day     ? d.addDays(n)
               : step.unit == CalendarStep::Month ? d.addMonths(n)
                                                  : d.addYears(n);
    };
    const auto aligned = [&](const QDate &d) {
        switch (step.unit) {
        case CalendarStep::Day:
            // Alignment depends on the date alone, not on the range, so ticks keep their dates
            // when the range is moved. Weeks begin on Monday; other day counts go by the Julian
            // day number and run on across month ends.
            return step.count == 7 ? d.dayOfWeek() == Qt::Monday
                                   : d.toJulianDay() % step.count == 0;
        case CalendarStep::Month:
            return d.day() == 1 && (d.month() - 1) % step.count == 0;
        default:
            break;
        }
        return d.day() == 1 && d.month() == 1 && d.year() % step.count == 0;
    };
    QDate d = QDateTime::fromMSecsSinceEpoch(startMs, zone).date();
    // Only the first of a month or year can be aligned, so the walk starts there: from 17 May with
    // a step of 3 months it goes 1 May, 1 June and stops at 1 July. Starting on a 1st also keeps
    // addMonths from shortening the day.
    if (step.unit != CalendarStep::Day)
        d = QDate(d.year(), step.unit == CalendarStep::Month ? d.month() : 1, 1);
    // Walk to the first aligned date whose start is not before the range: within a step and
    // a unit, as the date began at most one unit before the range.
    for (int walked = 0; walked < 2 * step.count + 8 &&
                         (!aligned(d) || d.startOfDay(zone).toMSecsSinceEpoch() < startMs);
         ++walked)
        d = advance(d, 1);
    QVector<qint64> times;
    while (d.isValid() && times.size() < most) {
        // Steps are taken in dates and turned into times afterwards, so days of 23 or 25 hours
        // shift no tick. Where a clock change skips midnight, startOfDay gives the first moment of
        // that day.
        const qint64 t = d.startOfDay(zone).toMSecsSinceEpoch();
        if (t > endMs)
            break;
        if (t >= startMs)
            times.append(t);
        d = advance(d, step.count);
    }
    return times;
}

} // namespace

// Months and years use their mean Gregorian length: 365.2425 days, and a twelfth of it, 30.436875.
// The ticks themselves are not placed with these figures.
double CalendarStep::approximateMs() const
{
    switch (unit) {
    case Day:
        return double(count) * double(dayMs);
    case Month:
        return double(count) * 30.436875 * double(dayMs);
    case Year:
        return double(count) * 365.2425 * double(dayMs);
    default:
        break;
    }
    return double(stepMs(*this));
}

// Ordered from the shortest step to the longest. The second and minute counts divide 60, the hour
// counts 24 and the month counts 12, so ticks fall on the same marks in each minute, hour, day or
// year.
const QVector<CalendarStep> &calendarLadder()
{
    static const QVector<CalendarStep> ladder{
        {CalendarStep::Second, 1},  {CalendarStep::Second, 2},  {CalendarStep::Second, 5},
        {CalendarStep::Second, 10}, {CalendarStep::Second, 15}, {CalendarStep::Second, 30},
        {CalendarStep::Minute, 1},  {CalendarStep::Minute, 2},  {CalendarStep::Minute, 5},
        {CalendarStep::Minute, 10}, {CalendarStep::Minute, 15}, {CalendarStep::Minute, 30},
        {CalendarStep::Hour, 1},    {CalendarStep::Hour, 2},    {CalendarStep::Hour, 3},
        {CalendarStep::Hour, 6},    {CalendarStep::Hour, 12},   {CalendarStep::Day, 1},
        {CalendarStep::Day, 2},     {CalendarStep::Day, 7},     {CalendarStep::Month, 1},
        {CalendarStep::Month, 3},   {CalendarStep::Month, 6},   {CalendarStep::Year, 1},
        {CalendarStep::Year, 2},    {CalendarStep::Year, 5},    {CalendarStep::Year, 10},
        {CalendarStep::Year, 20},   {CalendarStep::Year, 50},   {CalendarStep::Year, 100}};
    return ladder;
}

QVector<CalendarTick> calendarTicks(qint64 startMs, qint64 endMs, const CalendarStep &step,
                                    const QTimeZone &zone, int most)
{
    // A count of 0 would divide by zero in the alignment further down.
    if (step.count <= 0 || endMs < startMs || most <= 0)
        return {};
    // The comparison relies on Second, Minute and Hour being declared before the longer units.
    const QVector<qint64> times = step.unit <= CalendarStep::Hour
                                      ? clockTicks(startMs, endMs, stepMs(step), zone, most)
                                      : dateTicks(startMs, endMs, step, zone, most);
    QVector<CalendarTick> ticks;
    ticks.reserve(times.size());
    for (qint64 t : times)
        ticks.append({t, labelOf(zone, t, step.unit)});
    return ticks;
}

} // namespace kelvora::widgets
