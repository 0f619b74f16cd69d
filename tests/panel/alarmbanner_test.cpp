// The panel's alarm banner in a real window: it shows the newest of the highest-priority
// alarms waiting for an acknowledgement, counts the listed alarms by priority, and its
// Acknowledge button acknowledges the alarm it shows, as a click on the screen does.
#include "panel/alarmbanner.h"
#include "support/alarmsamples.h"

#include <alarms/malarmengine.h>
#include <alarms/malarmlistmodel.h>
#include <alarms/malarmstatus.h>

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct BannerStep
{
    const char *what;
    qint64 time;
    QVariantHash values; // an update, or none for a click on Acknowledge
    const char *shown;   // the alarm the banner shows after the step; "" for none
    const char *counts;
};

TEST(AlarmBanner, ShowsTheNewestHighestPriorityUnacknowledgedAlarmAndAcknowledgesIt)
{
    MAlarmEngine engine(alarmsamples::tankAlarms());
    MAlarmListModel model(&engine);
    AlarmBanner banner(model, QStringLiteral("ann"));
    banner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&banner));
    EXPECT_EQ(banner.shownAlarm(), QString());
    EXPECT_FALSE(banner.acknowledgeButton()->isEnabled());

    const BannerStep steps[] = {
        {"a priority 3 alarm",
         1000,
         {{"T1", 50}, {"T2", 5}, {"P", 5}},
         "T2-Low",
         "P1: 0 P2: 0 P3: 1 P4: 0"},
        {"a priority 2 alarm comes on top",
         2000,
         {{"T1", 91}},
         "T1-High",
         "P1: 0 P2: 1 P3: 1 P4: 0"},
        {"a newer one of the same priority replaces it",
         3000,
         {{"P", 9}},
         "P-High",
         "P1: 0 P2: 2 P3: 1 P4: 0"},
        {"priority 1 beats a newer priority 2",
         4000,
         {{"T1", 97}},
         "T1-HighHigh",
         "P1: 1 P2: 2 P3: 1 P4: 0"},
        {"a newer priority 3 does not",
         5000,
         {{"T2", 50}},
         "T1-HighHigh",
         "P1: 1 P2: 2 P3: 1 P4: 0"},
        {"acknowledged: the next newest of the highest priority",
         6000,
         {},
         "P-High",
         "P1: 1 P2: 2 P3: 1 P4: 0"},
        {"acknowledged", 7000, {}, "T1-High", "P1: 1 P2: 2 P3: 1 P4: 0"},
        {"acknowledged", 8000, {}, "T2-Low", "P1: 1 P2: 2 P3: 1 P4: 0"},
        {"the returned alarm acknowledged leaves the list",
         9000,
         {},
         "",
         "P1: 1 P2: 2 P3: 0 P4: 0"},
    };
    for (const BannerStep &s : steps) {
        SCOPED_TRACE(s.what);
        const QString before = banner.shownAlarm();
        if (s.values.isEmpty()) {
            ASSERT_TRUE(engine.advanceTo(s.time));
            ASSERT_TRUE(banner.acknowledgeButton()->isEnabled());
            QTest::mouseClick(banner.acknowledgeButton(), Qt::LeftButton);
            const MAlarmEvent::State state = engine.status(before).state();
            EXPECT_TRUE(state == MAlarmEvent::Acknowledged || state == MAlarmEvent::Normal)
                << qPrintable(MAlarmEvent::stateName(state));
        } else {
            ASSERT_TRUE(engine.update(s.values, s.time)) << qPrintable(engine.errorString());
        }
        EXPECT_EQ(banner.shownAlarm(), QLatin1String(s.shown));
        EXPECT_EQ(banner.countsText(), QLatin1String(s.counts));
        if (*s.shown) {
            EXPECT_TRUE(banner.alarmText().contains(QLatin1String(s.shown)))
                << qPrintable(banner.alarmText());
        }
        EXPECT_EQ(banner.acknowledgeButton()->isEnabled(), *s.shown != '\0');
    }
    EXPECT_FALSE(banner.acknowledgePageButton()->isEnabled());
}

// Acknowledge page asks the panel for the page's alarms: the banner only says so.
TEST(AlarmBanner, AcknowledgePageAsksForThePage)
{
    MAlarmEngine engine(alarmsamples::tankAlarms());
    MAlarmListModel model(&engine);
    AlarmBanner banner(model, QString());
    int asked = 0;
    QObject::connect(&banner, &AlarmBanner::pageAcknowledgementRequested, [&asked]() { ++asked; });
    banner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&banner));
    ASSERT_TRUE(engine.update({{"T1", 97}}, 1000));
    ASSERT_TRUE(banner.acknowledgePageButton()->isEnabled());
    QTest::mouseClick(banner.acknowledgePageButton(), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(engine.status(QStringLiteral("T1-High")).state(), MAlarmEvent::Unacknowledged);
}

} // namespace
