// The journal model over an SQLite journal that an engine writes: pages of older events as
// views scroll, newest first, the events stored later on top, every cell of an event, and a
// failed read, under Qt's model tester in fatal mode.
#include "support/alarmsamples.h"

#include <alarms/malarmengine.h>
#include <alarms/malarmjournal.h>
#include <alarms/malarmjournalmodel.h>
#include <sql/msqldataagent.h>

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// An engine journaling into an SQLite file of its own.
class JournalModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(agent.Connect(folder.filePath(QStringLiteral("journal.db"))))
            << qPrintable(agent.errorString());
        ASSERT_TRUE(journal.create()) << qPrintable(journal.errorString());
        engine.setStation(QStringLiteral("north"));
        engine.setStore(&journal);
    }
    void TearDown() override { engine.setStore(nullptr); }

    // T1 up and down `times` times from `time` on, a second apart: two events each.
    void swing(int times, qint64 &time)
    {
        for (int i = 0; i < times; ++i) {
            ASSERT_TRUE(engine.update({{"T1", 92}}, time += 1000))
                << qPrintable(engine.errorString());
            ASSERT_TRUE(engine.update({{"T1", 50}}, time += 1000))
                << qPrintable(engine.errorString());
        }
    }

    // The sequence numbers of the rows, top to bottom.
    static QVector<qint64> sequences(const MAlarmJournalModel &model)
    {
        QVector<qint64> found;
        for (int r = 0; r < model.rowCount(); ++r)
            found.append(model.index(r, 0).data(MAlarmJournalModel::SequenceRole).toLongLong());
        return found;
    }
    static QVector<qint64> descending(qint64 from, qint64 to)
    {
        QVector<qint64> numbers;
        for (qint64 s = from; s >= to; --s)
            numbers.append(s);
        return numbers;
    }

    QTemporaryDir folder;
    MSqlDataAgent agent;
    MAlarmJournal journal{agent};
    MAlarmEngine engine{alarmsamples::tankAlarms()};
};

// Page sizes that divide the events evenly, leave a short last page, or hold them all.
class JournalPaging : public JournalModelTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(JournalPaging, ReadsAPageAtATimeNewestFirst)
{
    qint64 time = 1700000000000;
    swing(150, time); // 300 events: T1-High unacknowledged, then returned-unacknowledged
    ASSERT_EQ(journal.lastSequence(), 300);
    MAlarmJournalModel model(&journal);
    model.setPageSize(GetParam());
    EXPECT_EQ(model.rowCount(), 0); // nothing is read before a view asks
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));
    // The tester fetches a page or two, as a view would.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int first = model.rowCount();
    ASSERT_GT(first, 0);
    EXPECT_TRUE(first % GetParam() == 0 || first == 300) << first;
    EXPECT_EQ(sequences(model), descending(300, 300 - first + 1));
    int fetches = (first + GetParam() - 1) / GetParam();
    while (model.canFetchMore(QModelIndex())) {
        const int before = model.rowCount();
        model.fetchMore(QModelIndex());
        EXPECT_EQ(model.rowCount() - before, qMin(GetParam(), 300 - before));
        ++fetches;
    }
    EXPECT_EQ(fetches, (300 + GetParam() - 1) / GetParam());
    EXPECT_EQ(sequences(model), descending(300, 1));
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    EXPECT_EQ(model.errorString(), QString());
}

INSTANTIATE_TEST_SUITE_P(PageSizes, JournalPaging, ::testing::Values(1, 7, 100, 300, 1000));

TEST_F(JournalModelTest, PutsTheEventsStoredLaterOnTop)
{
    qint64 time = 1700000000000;
    swing(10, time);
    MAlarmJournalModel model(&journal);
    model.setPageSize(5);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    while (model.rowCount() < 10) // past what the tester fetched
        model.fetchMore(QModelIndex());
    ASSERT_EQ(sequences(model), descending(20, 11));
    swing(3, time);
    EXPECT_EQ(model.rowCount(), 10); // not before a refresh
    ASSERT_TRUE(model.refresh()) << qPrintable(model.errorString());
    EXPECT_EQ(sequences(model), descending(26, 11));
    ASSERT_TRUE(model.refresh());
    EXPECT_EQ(model.rowCount(), 16);
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    EXPECT_EQ(sequences(model), descending(26, 1));
}

// Each cell of an operator's acknowledgement and of the change that caused the alarm.
TEST_F(JournalModelTest, GivesEachColumnOfAnEvent)
{
    const qint64 t = 1700000000000;
    ASSERT_TRUE(engine.update({{"T1", 50}, {"T2", 7.25}, {"P", 1}}, t));
    ASSERT_TRUE(engine.acknowledge(QStringLiteral("T2-Low"), t + 1500, QStringLiteral("ann"),
                                   QStringLiteral("level checked")));
    MAlarmJournalModel model(&journal);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 2);
    const auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < MAlarmJournalModel::ColumnCount; ++c)
            cells.append(model.index(r, c).data().toString());
        return cells;
    };
    const auto at = [](qint64 ms) {
        return QDateTime::fromMSecsSinceEpoch(ms).toString(
            QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    };
    EXPECT_EQ(row(0), QStringList({at(t + 1500), "T2-Low", "unacknowledged", "acknowledged", "",
                                   "ack", "ann", "level checked", "north", "2"}));
    EXPECT_EQ(row(1), QStringList({at(t), "T2-Low", "normal", "unacknowledged", "7.25", "", "", "",
                                   "north", "1"}));
    EXPECT_EQ(model.index(1, MAlarmJournalModel::TimeColumn).data(Qt::EditRole).toLongLong(), t);
    EXPECT_EQ(model.index(1, 3).data(MAlarmJournalModel::NewStateRole).toInt(),
              int(MAlarmEvent::Unacknowledged));
    EXPECT_EQ(model.index(1, 3).data(MAlarmJournalModel::OldStateRole).toInt(),
              int(MAlarmEvent::Normal));
    QStringList headers;
    for (int c = 0; c < MAlarmJournalModel::ColumnCount; ++c)
        headers.append(model.headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(headers, QStringList({"Time", "Alarm", "From", "To", "Value", "Action", "User",
                                    "Comment", "Station", "Sequence"}));
}

// A journal whose events table is gone: the read fails, the rows stay, fetching stops.
TEST_F(JournalModelTest, AFailedReadKeepsTheRowsAndStopsFetching)
{
    qint64 time = 1700000000000;
    swing(5, time);
    MAlarmJournalModel model(&journal);
    model.setPageSize(4);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int read = model.rowCount();
    ASSERT_TRUE(read > 0 && read < 10 && model.canFetchMore(QModelIndex())) << read;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("spoiler"));
        db.setDatabaseName(folder.filePath(QStringLiteral("journal.db")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("ALTER TABLE alarm_events RENAME TO gone")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("spoiler"));
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), read);
    EXPECT_FALSE(model.errorString().isEmpty());
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    EXPECT_FALSE(model.refresh());
    EXPECT_EQ(model.rowCount(), read);
}

} // namespace
