// Calendar time ticks in the host's time zone across the days its clocks change, and on an
// ordinary day. The program runs once per zone, with TZ naming it (see CMakeLists.txt); a zone
// the system does not have, or a run without TZ, fails.
#include "widgets/mtrendgroup.h"
#include "widgets/mtrendrender.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <string>

namespace {

enum class Day
{
    ClocksForward,
    ClocksBack,
    Ordinary
};

struct ZoneDay
{
    const char *zone;
    Day day;
    QDate date;
    int hours;
    // The labels of the ticks at whole local hours, midnight to midnight, by hand.
    QStringList labels;
};

QStringList hoursFrom(int first, int last)
{
    QStringList labels;
    for (int h = first; h <= last; ++h)
        labels.append(QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0')));
    return labels;
}

QStringList operator+(const QStringList &a, const char *b)
{
    return a + QStringList{QString::fromUtf8(b)};
}

QStringList operator+(const char *a, const QStringList &b)
{
    return QStringList{QString::fromUtf8(a)} + b;
}

const QVector<ZoneDay> &zoneDays()
{
    static const QVector<ZoneDay> days{
        {"Europe/Berlin", Day::ClocksForward, QDate(2026, 3, 29), 23,
         "29 Mar" + hoursFrom(1, 1) + hoursFrom(3, 23) + "30 Mar"},
        {"Europe/Berlin", Day::ClocksBack, QDate(2026, 10, 25), 25,
         "25 Oct" + hoursFrom(1, 1) + "02:00 CEST" + "02:00 CET" + hoursFrom(3, 23) + "26 Oct"},
        {"Europe/Berlin", Day::Ordinary, QDate(2026, 6, 15), 24,
         "15 Jun" + hoursFrom(1, 23) + "16 Jun"},
        {"America/New_York", Day::ClocksForward, QDate(2026, 3, 8), 23,
         "8 Mar" + hoursFrom(1, 1) + hoursFrom(3, 23) + "9 Mar"},
        {"America/New_York", Day::ClocksBack, QDate(2026, 11, 1), 25,
         "1 Nov" + QStringList{QStringLiteral("01:00 EDT"), QStringLiteral("01:00 EST")} +
             hoursFrom(2, 23) + "2 Nov"},
        {"America/New_York", Day::Ordinary, QDate(2026, 6, 15), 24,
         "15 Jun" + hoursFrom(1, 23) + "16 Jun"},
    };
    return days;
}

class CalendarTicks : public ::testing::TestWithParam<Day>
{
protected:
    // The case of the zone this run is for; fails when the system lacks that zone.
    static const ZoneDay *zoneDay(Day day)
    {
        const QByteArray zone = qgetenv("TZ");
        EXPECT_FALSE(zone.isEmpty()) << "TZ names the zone of the run";
        EXPECT_TRUE(QTimeZone(zone).isValid()) << zone.constData() << " is not installed (tzdata)";
        EXPECT_EQ(QTimeZone::systemTimeZoneId(), zone) << "the host's zone is not the one set";
        for (const ZoneDay &z : zoneDays()) {
            if (zone == z.zone && z.day == day)
                return &z;
        }
        ADD_FAILURE() << "no case for zone " << zone.constData();
        return nullptr;
    }
};

// Midnight to midnight in the host's zone, on a picture wide enough for every label: the
// ticks at whole local hours are an hour apart in real time, as many as the day has hours, and
// labelled as written above: a repeated hour told apart by the zone's abbreviation, no label
// of a local time that did not exist, no label twice.
TEST_P(CalendarTicks, ShowEachHourOfTheDayOnceInLocalTime)
{
    const ZoneDay *z = zoneDay(GetParam());
    ASSERT_NE(z, nullptr);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime start = z->date.startOfDay(zone);
    const QDateTime end = z->date.addDays(1).startOfDay(zone);
    ASSERT_EQ(start.msecsTo(end), qint64(z->hours) * 3600000);

    MTrendGroup group;
    group.timeAxis().minTime = start;
    group.timeAxis().maxTime = end;
    group.timeAxis().realTimeMode = false;
    group.timeAxis().relativeTimeMode = false;
    group.AddCurve();
    MTrendRender render(group, QSize(4000, 400));
    EXPECT_FALSE(render.hasCalendarTicks());
    render.setCalendarTicks(true);
    EXPECT_EQ(render.timeZone(), zone);
    const QVector<qint64> times = render.timeTickTimes();
    const QStringList labels = render.timeTickLabels();
    ASSERT_EQ(times.size(), labels.size());
    ASSERT_GE(times.size(), 2);
    QStringList hourly;
    QVector<qint64> hourTimes;
    for (int i = 0; i < times.size(); ++i) {
        EXPECT_FALSE(labels.at(i).isNull()) << "tick " << i << " has no label";
        if (i > 0) {
            EXPECT_EQ(times.at(i) - times.at(i - 1), times.at(1) - times.at(0))
                << "the step advances in real time";
        }
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(times.at(i), zone);
        if (z->day == Day::ClocksForward) {
            EXPECT_FALSE(labels.at(i).startsWith(QLatin1String("02:")))
                << qPrintable(labels.at(i)) << " did not exist";
        }
        if (local.time().minute() == 0 && local.time().second() == 0) {
            hourly.append(labels.at(i));
            hourTimes.append(times.at(i));
        }
    }
    EXPECT_EQ(hourly, z->labels) << qPrintable(labels.join(QLatin1Char('|')));
    ASSERT_EQ(hourTimes.size(), z->hours + 1);
    EXPECT_EQ(hourTimes.first(), start.toMSecsSinceEpoch());
    for (int i = 1; i < hourTimes.size(); ++i)
        EXPECT_EQ(hourTimes.at(i) - hourTimes.at(i - 1), 3600000) << qPrintable(hourly.at(i));
    EXPECT_EQ(QSet<QString>(labels.cbegin(), labels.cend()).size(), labels.size())
        << qPrintable(labels.join(QLatin1Char('|')));

    // Off, the time axis keeps its GapNum divisions.
    render.setCalendarTicks(false);
    EXPECT_EQ(render.timeTickTimes().size(), group.timeAxis().gapNum + 1);
}

// Across a month that holds the change, day ticks fall at local midnights, 23 or 25 hours
// apart across the change.
TEST_P(CalendarTicks, DayTicksFallAtLocalMidnight)
{
    const ZoneDay *z = zoneDay(GetParam());
    ASSERT_NE(z, nullptr);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    MTrendGroup group;
    group.timeAxis().minTime = z->date.addDays(-10).startOfDay(zone).addSecs(3600);
    group.timeAxis().maxTime = z->date.addDays(10).startOfDay(zone);
    group.timeAxis().relativeTimeMode = false;
    group.AddCurve();
    MTrendRender render(group, QSize(1200, 400));
    render.setCalendarTicks(true);
    const QVector<qint64> times = render.timeTickTimes();
    ASSERT_GE(times.size(), 3);
    for (int i = 0; i < times.size(); ++i) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(times.at(i), zone);
        EXPECT_EQ(local.time(), QTime(0, 0)) << qPrintable(local.toString(Qt::ISODate));
        EXPECT_GE(local, group.timeAxis().minTime);
        EXPECT_LE(local, group.timeAxis().maxTime);
        if (i > 0) {
            EXPECT_EQ(
                QDateTime::fromMSecsSinceEpoch(times.at(i - 1), zone).date().daysTo(local.date()) *
                    86400000,
                times.at(i) - times.at(i - 1) +
                    (local.offsetFromUtc() -
                     QDateTime::fromMSecsSinceEpoch(times.at(i - 1), zone).offsetFromUtc()) *
                        qint64(1000));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Days, CalendarTicks,
                         ::testing::Values(Day::ClocksForward, Day::ClocksBack, Day::Ordinary),
                         [](const ::testing::TestParamInfo<Day> &info) {
                             switch (info.param) {
                             case Day::ClocksForward:
                                 return std::string("ClocksForward");
                             case Day::ClocksBack:
                                 return std::string("ClocksBack");
                             case Day::Ordinary:
                                 break;
                             }
                             return std::string("Ordinary");
                         });

} // namespace
