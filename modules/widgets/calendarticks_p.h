#ifndef KELVORA_WIDGETS_CALENDARTICKS_P_H
#define KELVORA_WIDGETS_CALENDARTICKS_P_H

// Time-axis ticks at whole steps of the local time of a time zone, and their labels, as
// MTrendRender lays them out with calendar ticks. Not part of the public interface.

#include <QString>
#include <QTimeZone>
#include <QVector>
#include <QtGlobal>

namespace kelvora::widgets {

// A step of the ladder: `count` seconds, minutes, hours, days, months or years.
struct CalendarStep
{
    enum Unit
    {
        Second,
        Minute,
        Hour,
        Day,
        Month,
        Year
    };
    Unit unit;
    int count;
    // About how long the step is, to count the ticks of a range before they are made.
    double approximateMs() const;
};

// The steps from the shortest to the longest.
const QVector<CalendarStep> &calendarLadder();

struct CalendarTick
{
    qint64 time; // ms since 1970 UTC
    QString label;
};

// The ticks of `step` from `startMs` to `endMs` (both included) in time order. Steps shorter
// than a day advance in real time from the first whole step of the local time; where the
// zone's offset changes so that a tick would fall between whole steps, the next is the next
// whole step. Longer steps fall at the start of local days (every `count` days from the first
// whole day; weeks on Mondays), months (of a multiple of `count` from January) and years (of a
// multiple of `count`). A tick whose local time occurs twice in the zone carries the zone's
// abbreviation (or offset). At most `most` ticks are made; null `count` of the step or an
// empty range gives none.
QVector<CalendarTick> calendarTicks(qint64 startMs, qint64 endMs, const CalendarStep &step,
                                    const QTimeZone &zone, int most);

} // namespace kelvora::widgets

#endif
