// The whole panel in a real window on a source the test drives: a value shows color only while
// it is in alarm, in its priority's color; a curve for every tank the source adds, all on the
// one level axis; Acknowledge page acknowledges the rows the list shows; a trend that reads the
// tanks' stored history itself where the source has one.
#include "panel/alarmstyle.h"
#include "panel/panelwindow.h"
#include "support/memorytrendsource.h"

#include "datamodel/mdatafieldtype.h"
#include "widgets/mtrendwidget.h"

#include <alarms/malarmset.h>
#include <alarms/malarmstatus.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "panel/alarmbanner.h"

namespace {

// Tanks whose values the test sets; a reading announces them at the test's time.
class ScriptedSource : public PlantSource
{
public:
    ScriptedSource()
    {
        addField("Name", "Tank", QMetaType::QString);
        addField("Level", "Level (%)", QMetaType::Int);
        addField("Pressure", "Pressure (bar)", QMetaType::Int);
    }
    void setTank(int record, const QString &name, int level, int pressure)
    {
        const QVariant values[] = {name, level, pressure};
        for (int f = 0; f < 3; ++f) {
            MDataFieldValue v(values[f]);
            set.SetFieldValueByIndex(v, f, record);
        }
    }
    void reading(double timeMs)
    {
        QVector<double> levels;
        for (int r = 0; r < set.DataNum(); ++r)
            levels.append(set.GetFieldValueByIndex(1, r).value.toDouble());
        announce(timeMs, levels);
    }
    QVector<QVector<QPointF>> history(int) override
    {
        return QVector<QVector<QPointF>>(set.DataNum());
    }
    void start(int) override {}
    // The stored history the trend reads, when the test gives one.
    std::unique_ptr<MTrendSource> trendSource() const override
    {
        return stored ? std::make_unique<MemoryTrendSource>(stored) : nullptr;
    }
    std::shared_ptr<MemoryTrendState> stored;

private:
    void addField(const char *name, const char *alias, int type)
    {
        auto *f = new MDataFieldType;
        f->name = QLatin1String(name);
        f->alias = QLatin1String(alias);
        f->valueTypeId = type;
        set.DataType().AddField(f);
    }
};

MAlarmSet alarms()
{
    MAlarmSet set;
    const auto add = [&set](const char *name, const char *field, MAlarmDefinition::Kind kind,
                            double limit, int priority) {
        MAlarmDefinition d;
        d.setName(QLatin1String(name));
        d.setField(QLatin1String(field));
        d.setKind(kind);
        d.setLimit(limit);
        d.setPriority(priority);
        set.append(d);
    };
    add("T01-High", "T01.Level", MAlarmDefinition::High, 90, 2);
    add("T02-Low", "T02.Level", MAlarmDefinition::Low, 10, 3);
    add("T03-High", "T03.Level", MAlarmDefinition::High, 90, 2); // shares T01's limit line
    add("T02-Pressure", "T02.Pressure", MAlarmDefinition::High, 8, 1);
    return set;
}

class PanelTest : public ::testing::Test
{
protected:
    PanelTest()
    {
        source.setTank(0, QStringLiteral("T01"), 50, 2);
        source.setTank(1, QStringLiteral("T02"), 50, 2);
        window = std::make_unique<PanelWindow>(decision, source, engine, QStringLiteral("ann"));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The background the tank table paints behind a cell.
    QColor cellColor(int record, int field)
    {
        QTableView &table = window->tankTable();
        table.viewport()->repaint();
        const QRect cell = table.visualRect(table.model()->index(record, field));
        const QImage image = table.viewport()->grab().toImage();
        return image.pixelColor(cell.left() + 2, cell.top() + 2);
    }

    MColorDecision decision;
    ScriptedSource source;
    MAlarmEngine engine{alarms()};
    std::unique_ptr<PanelWindow> window;
};

TEST_F(PanelTest, AValueShowsColorOnlyWhileInAlarm)
{
    const QColor normal = cellColor(0, 1);
    EXPECT_NE(normal, alarmstyle::priorityColor(2));
    struct Step
    {
        const char *what;
        int level;
        bool acknowledge;
        int priority; // of the level cell of T01; 0 for none
    };
    const Step steps[] = {{"high", 95, false, 2},
                          {"acknowledged, still high", 95, true, 2},
                          {"back to normal", 50, false, 0},
                          {"high again", 92, false, 2},
                          {"returned, not acknowledged: normal value, no color", 40, false, 0}};
    double t = 1000;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        t += 1000;
        source.setTank(0, QStringLiteral("T01"), s.level, 2);
        source.reading(t);
        if (s.acknowledge) {
            QTest::mouseClick(window->banner().acknowledgeButton(), Qt::LeftButton);
            EXPECT_EQ(engine.status(QStringLiteral("T01-High")).state(), MAlarmEvent::Acknowledged);
        }
        EXPECT_EQ(window->alarmPriority(QStringLiteral("T01"), QStringLiteral("Level")),
                  s.priority);
        EXPECT_EQ(cellColor(0, 1), s.priority ? alarmstyle::priorityColor(s.priority) : normal);
        EXPECT_EQ(cellColor(1, 1), normal); // T02 stays normal
    }
}

TEST_F(PanelTest, ACurveForEveryTankTheSourceAddsOnTheOneLevelAxis)
{
    MTrendWidget &trend = window->trend();
    EXPECT_EQ(trend.group().CurveNum(), 2);
    EXPECT_EQ(trend.axisCurve(1), 0);
    EXPECT_EQ(trend.group().trendCurveAt(0)->valueAxis()->unitName, QStringLiteral("%"));
    EXPECT_EQ(trend.limitLineCount(), 2); // High 90 % of T01, Low 10 % of T02
    source.setTank(2, QStringLiteral("T03"), 97, 2);
    source.reading(2000);
    ASSERT_EQ(trend.group().CurveNum(), 3);
    EXPECT_EQ(trend.group().trendCurveAt(2)->name, QStringLiteral("T03"));
    EXPECT_EQ(trend.group().trendCurveAt(2)->valueAxis(), nullptr);
    EXPECT_EQ(trend.axisCurve(2), 0);
    EXPECT_EQ(trend.pointCount(2), 1);
    EXPECT_EQ(trend.limitLineCount(), 2); // T03's High 90 % is T01's line
    EXPECT_EQ(engine.status(QStringLiteral("T03-High")).state(), MAlarmEvent::Unacknowledged);
}

TEST_F(PanelTest, AcknowledgePageAcknowledgesTheRowsTheListShows)
{
    source.setTank(0, QStringLiteral("T01"), 95, 2);
    source.setTank(1, QStringLiteral("T02"), 5, 9);
    source.reading(2000);
    ASSERT_EQ(window->alarmModel().rowCount(), 3);
    ASSERT_EQ(window->alarmModel().unacknowledgedCount(), 3);
    QTest::mouseClick(window->banner().acknowledgePageButton(), Qt::LeftButton);
    EXPECT_EQ(window->alarmModel().unacknowledgedCount(), 0);
    for (const char *alarm : {"T01-High", "T02-Low", "T02-Pressure"}) {
        const MAlarmStatus s = engine.status(QLatin1String(alarm));
        EXPECT_EQ(s.state(), MAlarmEvent::Acknowledged) << alarm;
    }
}

// A source with a stored history: the trend reads each tank's tag, named as the tank, itself,
// a tank added later too, and draws it.
TEST(PanelHistory, TheTrendReadsEachTanksStoredHistory)
{
    ScriptedSource source;
    source.setTank(0, QStringLiteral("T01"), 50, 2);
    source.setTank(1, QStringLiteral("T02"), 50, 2);
    source.stored = std::make_shared<MemoryTrendState>();
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    for (const char *tank : {"T01", "T02", "T03"}) {
        QVector<QPointF> &points = source.stored->points[QLatin1String(tank)];
        for (int s = -300; s <= 0; ++s)
            points.append({now + 1000.0 * s, 40});
    }
    MColorDecision decision;
    MAlarmEngine engine{alarms()};
    PanelWindow window(decision, source, engine, QStringLiteral("ann"));
    MTrendWidget &trend = window.trend();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(trend.hasSource());
    const auto settle = [&trend]() {
        QElapsedTimer clock;
        clock.start();
        while (trend.isReading() && clock.elapsed() < 5000)
            QTest::qWait(5);
        return !trend.isReading();
    };
    // The first reading moves the real-time range to now: the trend reads it.
    QSignalSpy finished(&trend, &MTrendWidget::readFinished);
    source.reading(now);
    ASSERT_TRUE(settle());
    ASSERT_FALSE(finished.isEmpty());
    EXPECT_TRUE(finished.constLast().at(0).toBool())
        << qPrintable(finished.constLast().at(1).toString());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(trend.curveTag(i), trend.group().trendCurveAt(i)->name);
        EXPECT_GT(trend.historyPointCount(i), 0) << i;
    }
    source.setTank(2, QStringLiteral("T03"), 40, 2);
    source.reading(now + 1000);
    ASSERT_EQ(trend.group().CurveNum(), 3);
    EXPECT_EQ(trend.curveTag(2), QStringLiteral("T03"));
    ASSERT_TRUE(settle());
    EXPECT_GT(trend.historyPointCount(2), 0);
    EXPECT_EQ(source.stored->last().tag, QStringLiteral("T03"));
}

// Without a stored history the trend has no source and reads nothing.
TEST_F(PanelTest, WithoutAStoredHistoryTheTrendHasNoSource)
{
    EXPECT_FALSE(window->trend().hasSource());
    EXPECT_FALSE(window->trend().isReading());
    EXPECT_EQ(window->trend().historyPointCount(0), 0);
}

} // namespace
