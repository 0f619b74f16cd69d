// The alarm list model over a running engine: the rows an operator sees at each step of a
// hand-written scenario, the filters, the orders and acknowledgement through the model, all
// under Qt's model tester, which aborts the test on the first broken rule of the item model.
#include "support/alarmsamples.h"

#include <alarms/malarmengine.h>
#include <alarms/malarmlistmodel.h>

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

using alarmsamples::rowsOf;

// The model with the tester watching it, fatal on any broken rule.
struct Watched
{
    // The tester is handed a model that is already built and tied to the engine, so it checks the
    // rules from the empty list onwards and aborts at the first change that breaks one.
    explicit Watched(MAlarmEngine &engine)
        : model(&engine), tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal)
    {
    }
    // Declared before the tester because members are built in declaration order and destroyed in
    // reverse: the tester needs a live model for its whole life.
    MAlarmListModel model;
    QAbstractItemModelTester tester;
};

// One step of the scenario: values at a time, or an acknowledgement of an alarm, and the rows
// the list shows after it ("NAME STATE", top to bottom).
struct Step
{
    // Shown by SCOPED_TRACE, so a failure inside the loop names its step.
    const char *what;
    qint64 time;
    // Only the fields that change at this step; left unread when an acknowledgement is given.
    QVariantHash values;
    const char *acknowledged; // an alarm to acknowledge through the model, or null
    QStringList rows;
};

// The engine is declared before the watched model, which takes a reference to it, and so is also
// destroyed after it.
class ListScenario : public ::testing::Test
{
protected:
    MAlarmEngine engine{alarmsamples::tankAlarms()};
    Watched watched{engine};
};

TEST_F(ListScenario, ShowsTheAlarmsNotNormalByPriorityThenNewestFirst)
{
    // The steps build on each other on one engine, so they can't be reordered or run alone. Times
    // rise because the time of an alarm's last change decides the order within a priority:
    // T1-High, acknowledged at 6000, passes P-High, raised at 5000.
    const Step steps[] = {
        {"all normal", 1000, {{"T1", 50}, {"T2", 50}, {"P", 5}}, nullptr, {}},
        {"T1 high", 2000, {{"T1", 92}}, nullptr, {"T1-High unacknowledged"}},
        {"T1 high high: the priority 1 alarm on top",
         3000,
         {{"T1", 96}},
         nullptr,
         {"T1-HighHigh unacknowledged", "T1-High unacknowledged"}},
        {"T2 low: priority 3, below",
         4000,
         {{"T2", 8}},
         nullptr,
         {"T1-HighHigh unacknowledged", "T1-High unacknowledged", "T2-Low unacknowledged"}},
        {"P high: priority 2, the newer of the two of priority 2 first",
         5000,
         {{"P", 9}},
         nullptr,
         {"T1-HighHigh unacknowledged", "P-High unacknowledged", "T1-High unacknowledged",
          "T2-Low unacknowledged"}},
        {"T1 high acknowledged: its change moves it up among priority 2",
         6000,
         {},
         "T1-High",
         {"T1-HighHigh unacknowledged", "T1-High acknowledged", "P-High unacknowledged",
          "T2-Low unacknowledged"}},
        {"T1 back to 50: the acknowledged alarm leaves, the other waits",
         7000,
         {{"T1", 50}},
         nullptr,
         {"T1-HighHigh returned-unacknowledged", "P-High unacknowledged", "T2-Low unacknowledged"}},
        {"T1 high high acknowledged after its return: it leaves",
         8000,
         {},
         "T1-HighHigh",
         {"P-High unacknowledged", "T2-Low unacknowledged"}},
        {"everything back",
         9000,
         {{"T2", 50}, {"P", 5}},
         nullptr,
         {"P-High returned-unacknowledged", "T2-Low returned-unacknowledged"}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        if (s.acknowledged) {
            // The row is looked up by name at each step, since earlier changes may have moved it.
            // Any cell stands for its whole row; column 3 is just one of them.
            const QModelIndex i =
                watched.model.index(watched.model.rowOf(QLatin1String(s.acknowledged)), 3);
            ASSERT_TRUE(watched.model.acknowledge(i, s.time, QStringLiteral("ann")))
                << qPrintable(watched.model.errorString());
        } else {
            ASSERT_TRUE(engine.update(s.values, s.time)) << qPrintable(engine.errorString());
        }
        // Compared after each step and in order, so a row that is right but in the wrong place
        // fails as well.
        EXPECT_EQ(rowsOf(watched.model), s.rows);
    }
}

// The cells and roles of one row, and the headers.
TEST_F(ListScenario, GivesEachColumnAndRoleOfARow)
{
    // The unit belongs to the field T2, not to the alarm T2-Low, and is joined to the displayed
    // value: 8.5 becomes "8.5 %".
    watched.model.setFieldUnit(QStringLiteral("T2"), QStringLiteral("%"));
    // T1 at 50 and P at 5 are normal, so T2-Low gives the one row that the checks below read.
    ASSERT_TRUE(engine.update({{"T1", 50}, {"T2", 8.5}, {"P", 5}}, 1700000000000));
    ASSERT_EQ(watched.model.rowCount(), 1);
    // Reads row 0 afresh at each call, so the same lambda serves before and after the update
    // further down.
    const auto cell = [&](int column, int role = Qt::DisplayRole) {
        return watched.model.index(0, column).data(role);
    };
    EXPECT_EQ(cell(MAlarmListModel::PriorityColumn).toInt(), 3);
    EXPECT_EQ(cell(MAlarmListModel::AlarmColumn).toString(), QStringLiteral("T2-Low"));
    EXPECT_EQ(cell(MAlarmListModel::MessageColumn).toString(), QStringLiteral("Tank 2 low"));
    EXPECT_EQ(cell(MAlarmListModel::ValueColumn).toString(), QStringLiteral("8.5 %"));
    EXPECT_EQ(cell(MAlarmListModel::StateColumn).toString(), QStringLiteral("unacknowledged"));
    EXPECT_EQ(cell(MAlarmListModel::AreaColumn).toString(), QStringLiteral("South"));
    // The edit role gives the raw milliseconds, while the display role gives text in local time.
    EXPECT_EQ(cell(MAlarmListModel::TimeColumn, Qt::EditRole).toLongLong(), 1700000000000);
    // The expected text goes through the same local time conversion, so the check holds in
    // whatever time zone the test runs.
    EXPECT_EQ(cell(MAlarmListModel::TimeColumn).toString(),
              QDateTime::fromMSecsSinceEpoch(1700000000000)
                  .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    // These roles describe the alarm and not the cell, so a view or delegate may ask any column
    // for them.
    for (int column = 0; column < MAlarmListModel::ColumnCount; ++column) {
        EXPECT_TRUE(cell(column, MAlarmListModel::UnacknowledgedRole).toBool());
        EXPECT_TRUE(cell(column, MAlarmListModel::ActiveRole).toBool());
        EXPECT_EQ(cell(column, MAlarmListModel::PriorityRole).toInt(), 3);
        EXPECT_EQ(cell(column, MAlarmListModel::AlarmNameRole).toString(),
                  QStringLiteral("T2-Low"));
        EXPECT_EQ(cell(column, MAlarmListModel::StateRole).toInt(),
                  int(MAlarmEvent::Unacknowledged));
    }
    QStringList headers;
    for (int column = 0; column < MAlarmListModel::ColumnCount; ++column)
        headers.append(watched.model.headerData(column, Qt::Horizontal).toString());
    EXPECT_EQ(headers,
              QStringList({"Time", "Priority", "Alarm", "Message", "Value", "State", "Area"}));
    // Back to normal, not yet acknowledged: listed, no longer active.
    ASSERT_TRUE(engine.update({{"T2", 50}}, 1700000001000));
    // The engine's change reaches the row in place: the value has moved to 50 and the alarm is no
    // longer active, but the row stays until someone acknowledges it.
    EXPECT_FALSE(cell(0, MAlarmListModel::ActiveRole).toBool());
    EXPECT_TRUE(cell(0, MAlarmListModel::UnacknowledgedRole).toBool());
    EXPECT_EQ(cell(MAlarmListModel::ValueColumn).toString(), QStringLiteral("50 %"));
}

// Each filter, alone and together, on the same four standing alarms (one acknowledged, one
// shelved); the rows keep the default order.
struct FilterCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char *name;
    // An empty list here, or in the two lists below, means that this filter lets everything
    // through.
    QStringList areas;
    QList<int> priorities;
    QList<MAlarmEvent::State> states;
    QStringList rows;
};

class ListFilters : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(ListFilters, ShowOnlyTheAlarmsThatPass)
{
    MAlarmEngine engine(alarmsamples::tankAlarms());
    Watched watched(engine);
    // One update raises all four alarms: 96 is high enough for both T1-High and T1-HighHigh, 8
    // raises T2-Low and 9 raises P-High.
    ASSERT_TRUE(engine.update({{"T1", 96}, {"T2", 8}, {"P", 9}}, 1000));
    ASSERT_TRUE(engine.acknowledge(QStringLiteral("T1-High"), 2000));
    // Shelved for 600000 ms from 3000. No later time is given to the engine, so the alarm is still
    // shelved at every check.
    ASSERT_TRUE(engine.shelve(QStringLiteral("P-High"), 600000, 3000));
    const FilterCase &c = GetParam();
    // The filters are set when the rows already stand, so each call has to take out or bring back
    // rows of a filled list.
    watched.model.setAreaFilter(c.areas);
    watched.model.setPriorityFilter(c.priorities);
    watched.model.setStateFilter(c.states);
    EXPECT_EQ(rowsOf(watched.model), c.rows);
    // Lifting the filters shows them all again.
    watched.model.setAreaFilter({});
    watched.model.setPriorityFilter({});
    watched.model.setStateFilter({});
    EXPECT_EQ(watched.model.rowCount(), 4);
}

// Values within one list are alternatives, while the three lists must all pass. In the last case
// North leaves the two T1 alarms, priority 2 leaves T1-High, and its acknowledged state lets it
// through.
const FilterCase filterCases[] = {
    {"none",
     {},
     {},
     {},
     {"T1-HighHigh unacknowledged", "P-High shelved", "T1-High acknowledged",
      "T2-Low unacknowledged"}},
    {"area", {"South"}, {}, {}, {"P-High shelved", "T2-Low unacknowledged"}},
    {"areas",
     {"South", "North"},
     {},
     {},
     {"T1-HighHigh unacknowledged", "P-High shelved", "T1-High acknowledged",
      "T2-Low unacknowledged"}},
    {"unknown_area", {"West"}, {}, {}, {}},
    {"priority", {}, {2}, {}, {"P-High shelved", "T1-High acknowledged"}},
    {"priorities", {}, {1, 3}, {}, {"T1-HighHigh unacknowledged", "T2-Low unacknowledged"}},
    {"state",
     {},
     {},
     {MAlarmEvent::Unacknowledged},
     {"T1-HighHigh unacknowledged", "T2-Low unacknowledged"}},
    {"shelved", {}, {}, {MAlarmEvent::Shelved}, {"P-High shelved"}},
    {"normal_is_never_shown", {}, {}, {MAlarmEvent::Normal}, {}},
    {"all_three", {"North"}, {2}, {MAlarmEvent::Acknowledged}, {"T1-High acknowledged"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ListFilters, ::testing::ValuesIn(filterCases),
                         [](const auto &info) { return std::string(info.param.name); });

// An alarm that changes under a filter leaves or joins the rows.
TEST(ListFilter, FollowsTheEngineUnderAFilter)
{
    MAlarmEngine engine(alarmsamples::tankAlarms());
    Watched watched(engine);
    // Set while the list is still empty, so that each row below has to pass the filter as the
    // engine reports it.
    watched.model.setStateFilter({MAlarmEvent::Unacknowledged});
    ASSERT_TRUE(engine.update({{"T1", 92}, {"T2", 50}, {"P", 5}}, 1000));
    EXPECT_EQ(rowsOf(watched.model), QStringList({"T1-High unacknowledged"}));
    // The acknowledged state doesn't pass the filter, so the row that was just acted on goes away;
    // its index must not be used again.
    ASSERT_TRUE(watched.model.acknowledge(watched.model.index(0, 0), 2000));
    EXPECT_EQ(rowsOf(watched.model), QStringList());
    ASSERT_TRUE(engine.update({{"T2", 5}}, 3000));
    EXPECT_EQ(rowsOf(watched.model), QStringList({"T2-Low unacknowledged"}));
}

// sort() by a column, either way, ties by the default order; a column of none gives the
// default order back. Persistent indexes follow their rows.
struct SortCase
{
    const char *name;
    // -1 stands for no column and asks for the default order.
    int column;
    Qt::SortOrder order;
    QStringList alarms;
};

class ListSort : public ::testing::TestWithParam<SortCase>
{
};

TEST_P(ListSort, OrdersTheRowsAndKeepsPersistentIndexes)
{
    MAlarmEngine engine(alarmsamples::tankAlarms());
    Watched watched(engine);
    // Four separate updates give each alarm a change time of its own: T1-High 1000, T2-Low 2000,
    // P-High 3000, T1-HighHigh 4000. The last one leaves T1-High in its state, so that alarm keeps
    // its 1000.
    ASSERT_TRUE(engine.update({{"T1", 92}}, 1000));
    ASSERT_TRUE(engine.update({{"T2", 8}}, 2000));
    ASSERT_TRUE(engine.update({{"P", 9}}, 3000));
    ASSERT_TRUE(engine.update({{"T1", 96}}, 4000));
    // Taken before the sort, on the column with the alarm's name, so that its text tells
    // afterwards whether the index went along with its row.
    const QPersistentModelIndex lowRow =
        watched.model.index(watched.model.rowOf(QStringLiteral("T2-Low")), 2);
    const SortCase &c = GetParam();
    watched.model.sort(c.column, c.order);
    QStringList names;
    for (int r = 0; r < watched.model.rowCount(); ++r)
        names.append(watched.model.alarmAt(r));
    EXPECT_EQ(names, c.alarms);
    EXPECT_EQ(lowRow.data().toString(), QStringLiteral("T2-Low"));
    // A new alarm joins at its place in that order.
    ASSERT_TRUE(engine.update({{"T1", 50}}, 5000));
    // The fall to 50 left both T1 alarms returned but unacknowledged, and such alarms stay listed,
    // so raising T1 again gives four rows and not five.
    ASSERT_TRUE(engine.update({{"T1", 93}}, 6000));
    names.clear();
    for (int r = 0; r < watched.model.rowCount(); ++r)
        names.append(watched.model.alarmAt(r));
    EXPECT_EQ(names.size(), 4);
}

// The direction applies to the chosen column, not to the ties. With priority descending, T2-Low
// (3) comes first, but P-High and T1-High, both 2, stay newest first, 3000 before 1000.
const SortCase sortCases[] = {
    {"default", -1, Qt::AscendingOrder, {"T1-HighHigh", "P-High", "T1-High", "T2-Low"}},
    {"time_ascending",
     MAlarmListModel::TimeColumn,
     Qt::AscendingOrder,
     {"T1-High", "T2-Low", "P-High", "T1-HighHigh"}},
    {"time_descending",
     MAlarmListModel::TimeColumn,
     Qt::DescendingOrder,
     {"T1-HighHigh", "P-High", "T2-Low", "T1-High"}},
    {"name",
     MAlarmListModel::AlarmColumn,
     Qt::AscendingOrder,
     {"P-High", "T1-High", "T1-HighHigh", "T2-Low"}},
    {"area_then_default",
     MAlarmListModel::AreaColumn,
     Qt::AscendingOrder,
     {"T1-HighHigh", "T1-High", "P-High", "T2-Low"}},
    {"priority_descending",
     MAlarmListModel::PriorityColumn,
     Qt::DescendingOrder,
     {"T2-Low", "P-High", "T1-High", "T1-HighHigh"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ListSort, ::testing::ValuesIn(sortCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Acknowledgement through the model: refused for an index of no row and for an alarm that
// does not wait for one, with the engine's reason; a list of rows is acknowledged together.
TEST(ListAcknowledge, HandsTheRowsToTheEngine)
{
    MAlarmEngine engine(alarmsamples::tankAlarms());
    Watched watched(engine);
    // Counts resets from the first change on. A reset would cost a view its selection and scroll
    // position, and would drop persistent indexes.
    QSignalSpy resets(&watched.model, &QAbstractItemModel::modelReset);
    ASSERT_TRUE(engine.update({{"T1", 96}, {"T2", 8}, {"P", 9}}, 1000));
    EXPECT_EQ(watched.model.unacknowledgedCount(), 4);
    EXPECT_EQ(watched.model.countOfPriority(2), 2);
    EXPECT_FALSE(watched.model.acknowledge(QModelIndex(), 2000));
    EXPECT_FALSE(watched.model.errorString().isEmpty());
    // A second model over the same engine: its index is refused all the same, because an index has
    // meaning only in the model that made it.
    MAlarmListModel other(&engine);
    EXPECT_FALSE(watched.model.acknowledge(other.index(0, 0), 2000));

    const int high = watched.model.rowOf(QStringLiteral("T1-High"));
    ASSERT_TRUE(watched.model.acknowledge(watched.model.index(high, 0), 2000, QStringLiteral("ann"),
                                          QStringLiteral("seen")));
    // Asked of the engine, to show that the acknowledgement went through to it and didn't just
    // change the model's own row.
    EXPECT_EQ(engine.status(QStringLiteral("T1-High")).state(), MAlarmEvent::Acknowledged);
    EXPECT_EQ(watched.model.unacknowledgedCount(), 3);
    // Looked up again because the acknowledgement is a change, and a newer change can move the row
    // within its priority.
    const int again = watched.model.rowOf(QStringLiteral("T1-High"));
    EXPECT_FALSE(watched.model.acknowledge(watched.model.index(again, 0), 2500));
    EXPECT_EQ(watched.model.errorString(), engine.errorString());
    EXPECT_FALSE(watched.model.errorString().isEmpty());

    // Two cells of the T2-Low row and one of P-High, as a selection of cells gives them. The
    // repeated row must count once: acknowledging an alarm a second time is refused, as above, and
    // would fail the call.
    const QModelIndexList page = {
        watched.model.index(watched.model.rowOf(QStringLiteral("T2-Low")), 0),
        watched.model.index(watched.model.rowOf(QStringLiteral("T2-Low")), 4),
        watched.model.index(watched.model.rowOf(QStringLiteral("P-High")), 1)};
    ASSERT_TRUE(watched.model.acknowledge(page, 3000, QStringLiteral("ann")))
        << qPrintable(watched.model.errorString());
    EXPECT_EQ(engine.status(QStringLiteral("T2-Low")).state(), MAlarmEvent::Acknowledged);
    EXPECT_EQ(engine.status(QStringLiteral("P-High")).state(), MAlarmEvent::Acknowledged);
    // T1-HighHigh is the one left waiting.
    EXPECT_EQ(watched.model.unacknowledgedCount(), 1);
    EXPECT_EQ(resets.count(), 0); // changes come as rows inserted, moved, removed, changed
}

// Many changes of every kind, with the tester watching and the rows compared at each step
// with the engine's statuses in the default order: a run of a few thousand steps of a
// deterministic sequence.
TEST(ListUnderChanges, StaysAValidModelMatchingTheEngine)
{
    MAlarmEngine engine(alarmsamples::manyAlarms(24));
    Watched watched(engine);
    watched.model.setAreaFilter({QStringLiteral("A0"), QStringLiteral("A2")});
    // A fixed seed makes each run the same, so the step number in a failure is enough to reach it
    // again.
    quint32 seed = 12345;
    // A linear congruential generator that relies on unsigned 32-bit wraparound. The low 8 bits
    // are dropped because they repeat after short periods. The result is 0 to bound - 1, so bound
    // must not be 0.
    const auto next = [&seed](quint32 bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    qint64 t = 1000;
    for (int step = 0; step < 3000; ++step) {
        // Time moves on by 1 to 3000 ms and never stands still, so shelvings of at most 20000 ms
        // can run out within the run.
        t += 1 + next(3000);
        const QString alarm = QStringLiteral("A%1").arg(next(24));
        // Five of the eight draws act on an alarm and the other three update values. The results
        // of the actions are ignored, since a random action often doesn't suit the alarm's state
        // and a refusal must leave the list valid too.
        switch (next(8)) {
        case 0:
            engine.acknowledge(alarm, t);
            break;
        case 1:
            engine.shelve(alarm, 1 + next(20000), t);
            break;
        case 2:
            engine.setOutOfService(alarm, t);
            break;
        case 3:
            engine.setInService(alarm, t);
            break;
        case 4:
            // The row count is the bound of the draw, so an empty list is passed over to avoid a
            // modulo by zero.
            if (watched.model.rowCount() > 0)
                watched.model.acknowledge(
                    watched.model.index(int(next(quint32(watched.model.rowCount()))), 0), t);
            break;
        default: {
            // The same field may be drawn twice, the later value then replacing the earlier, so an
            // update carries one to four fields.
            QVariantHash values;
            for (int k = 0; k < 4; ++k)
                values.insert(QStringLiteral("F%1").arg(next(24)), double(next(100)));
            ASSERT_TRUE(engine.update(values, t)) << qPrintable(engine.errorString());
        }
        }
        // Half way through, the filter is lifted in one go, and the rest of the run covers the
        // alarms of all areas.
        if (step == 1500)
            watched.model.setAreaFilter({});
        // An assertion rather than an expectation: once the rows differ, the later steps would
        // only repeat the failure.
        ASSERT_EQ(rowsOf(watched.model), alarmsamples::expectedRows(engine, watched.model))
            << "step " << step;
    }
}

} // namespace
