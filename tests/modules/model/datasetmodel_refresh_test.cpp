// refresh(): what changed in the set behind the model's back reaches the views as exactly
// that change, under Qt's model tester.
#include "modeltesting.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "model/mdatasetmodel.h"

#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace modeltesting;

namespace {

// Every change signal of a model, as text in the order they came: "insert 1-2",
// "remove 0-0", "data 3,1-3,2", "layout", "header 1-1", "reset".
class SignalLog
{
public:
    // The lambdas capture this and have no receiver object, so the connections last as long as the
    // model does: the log must stay at its address, and the model must not signal after the log is
    // gone.
    explicit SignalLog(QAbstractItemModel &model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex &, int first, int last) {
                             log << QStringLiteral("insert %1-%2").arg(first).arg(last);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex &, int first, int last) {
                             log << QStringLiteral("remove %1-%2").arg(first).arg(last);
                         });
        // Only the two corners are kept, not the roles, so "data 1,1-1,2" means row 1, columns 1
        // to 2.
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex &a, const QModelIndex &b) {
                             log << QStringLiteral("data %1,%2-%3,%4")
                                        .arg(a.row())
                                        .arg(a.column())
                                        .arg(b.row())
                                        .arg(b.column());
                         });
        // Only the closing signal is logged; a reorder therefore adds one "layout", whatever was
        // announced before it.
        QObject::connect(&model, &QAbstractItemModel::layoutChanged,
                         [this]() { log << QStringLiteral("layout"); });
        QObject::connect(&model, &QAbstractItemModel::headerDataChanged,
                         [this](Qt::Orientation, int first, int last) {
                             log << QStringLiteral("header %1-%2").arg(first).arg(last);
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset,
                         [this]() { log << QStringLiteral("reset"); });
    }
    // The signals since the last call.
    QStringList take()
    {
        // Emptying the log here lets each expectation cover just the refresh() before it.
        QStringList taken = log;
        log.clear();
        return taken;
    }

private:
    QStringList log;
};

// Four tanks T0 to T3, shown by a model under the model tester.
class RefreshTest : public ::testing::Test
{
protected:
    // Returns its argument so that the model's initializer can fill the set first. Tank i gets
    // level 10 * i and pressure i, so T3 holds 30 and 3; volume and mode are addTank()'s defaults,
    // 1.5 and 0.
    static MDataSet &filled(MDataSet &set)
    {
        makeTankType(set);
        for (int i = 0; i < 4; ++i)
            addTank(set, QStringLiteral("T%1").arg(i), 10 * i, i);
        return set;
    }

    // The names the model shows, row by row.
    QStringList shownNames() const
    {
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row)
            names << model.data(model.index(row, Name)).toString();
        return names;
    }
    // Writes to the set directly, past the model, so nothing is signalled until refresh() finds
    // the difference.
    void setValue(int row, int column, const QVariant &value)
    {
        MDataFieldValue v(value);
        set.SetFieldValueByIndex(v, column, row);
    }
    // Gives the record its first two fields only, Name and Level 50, so that the later columns
    // have no value of their own. The caller puts the record into the set's list.
    MDataObject *newTank(const QString &name)
    {
        auto *r = new MDataObject(&set.DataType());
        r->AddData(MDataFieldValue(name), -1);
        r->AddData(MDataFieldValue(50), -1);
        return r;
    }

    // The order of these members matters: the model is built on the filled set, the tester and the
    // log on the model, and destruction runs the other way. The log is connected last, so it
    // starts empty.
    MDataSet set;
    MDataSetModel model{&filled(set)};
    Tester tester{&model};
    SignalLog log{model};
};

// The second refresh() shows that the first one left nothing pending either.
TEST_F(RefreshTest, WithoutChangesSaysNothing)
{
    model.refresh();
    model.refresh();
    EXPECT_EQ(log.take(), QStringList());
    EXPECT_EQ(tester.problems(), QStringList());
}

TEST_F(RefreshTest, ReportsExactlyTheChangedCells)
{
    // The neighbouring cells of row 1 come as one range, while rows 0 and 3 get their own. The
    // ranges come by row, although row 0 is written last, and row 2 is absent because its value
    // and type stay the same.
    setValue(1, Level, 11);
    setValue(1, Pressure, 7);
    setValue(3, Volume, 9.5);
    setValue(2, Level, 20); // the same value
    // A value of another type that compares equal is still a change.
    setValue(0, Level, QStringLiteral("0"));
    model.refresh();
    EXPECT_EQ(log.take(),
              QStringList({QStringLiteral("data 0,1-0,1"), QStringLiteral("data 1,1-1,2"),
                           QStringLiteral("data 3,3-3,3")}));
    EXPECT_EQ(model.data(model.index(1, Pressure)), QVariant(7));
    // What was reported is now the state to compare with, so a second refresh() is silent.
    model.refresh();
    EXPECT_EQ(log.take(), QStringList());
    EXPECT_EQ(tester.problems(), QStringList());
}

TEST_F(RefreshTest, ReportsInsertsAndRemovalsAsSuch)
{
    // Taken before the list changes, to follow T2 from row 2 to row 3.
    const QPersistentModelIndex t2 = model.index(2, Level);
    QVector<MDataObject *> &list = set.DataList();
    // Made before the others are deleted: records are told apart by their address.
    list.insert(0, newTank(QStringLiteral("A")));
    list.insert(1, newTank(QStringLiteral("B")));
    list.append(newTank(QStringLiteral("Z")));
    // The list is now A, B, T0, T1, T2, T3, Z. Taking T3 at 5 first leaves T1 at 3; the other
    // order would shift T3 to 4.
    delete list.takeAt(5);
    delete list.takeAt(3);
    model.refresh();
    // Removals come first and from the bottom up, in old row numbers: T3 at 3, then T1 at 1. The
    // inserts that follow use the final rows, A and B at 0-1 and Z at 4.
    EXPECT_EQ(log.take(),
              QStringList({QStringLiteral("remove 3-3"), QStringLiteral("remove 1-1"),
                           QStringLiteral("insert 0-1"), QStringLiteral("insert 4-4")}));
    EXPECT_EQ(shownNames(),
              QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("T0"),
                           QStringLiteral("T2"), QStringLiteral("Z")}));
    // A record the set still holds keeps its persistent index; new rows show the record,
    // with the field's default value where the record lacks one.
    EXPECT_EQ(t2.row(), 3);
    EXPECT_EQ(model.data(model.index(4, Level)), QVariant(50));
    EXPECT_EQ(model.data(model.index(4, Volume)), QVariant(QString()));
    EXPECT_EQ(tester.problems(), QStringList());
}

TEST_F(RefreshTest, RemovingEveryRecordAndANullEntry)
{
    QVector<MDataObject *> &list = set.DataList();
    // The records are already gone when refresh() runs, so the model has to find the removals
    // without reading them.
    qDeleteAll(list);
    list.clear();
    model.refresh();
    EXPECT_EQ(log.take(), QStringList({QStringLiteral("remove 0-3")}));
    // A null entry of the record list is a row of default values.
    list.append(nullptr);
    list.append(newTank(QStringLiteral("N")));
    model.refresh();
    // The null entry and the record after it are adjacent new rows, so they arrive as one insert.
    EXPECT_EQ(log.take(), QStringList({QStringLiteral("insert 0-1")}));
    EXPECT_EQ(shownNames(), QStringList({QString(), QStringLiteral("N")}));
    EXPECT_EQ(tester.problems(), QStringList());
}

TEST_F(RefreshTest, RecordsThatChangedPlacesAreALayoutChange)
{
    const QPersistentModelIndex t0 = model.index(0, Pressure);
    const QPersistentModelIndex t3 = model.index(3, Name);
    QVector<MDataObject *> &list = set.DataList();
    // T0, T1, T2, T3 becomes T3, T1, T2, T0, and without T1 it is T3, T2, T0. The level set next
    // therefore belongs to T3, now in row 0.
    std::swap(list[0], list[3]);
    delete list.takeAt(1);
    setValue(0, Level, 99);
    model.refresh();
    // The removal uses the old row of T1, the layout change then reorders the three rows left, and
    // the changed cell is named by its row after that move.
    EXPECT_EQ(log.take(), QStringList({QStringLiteral("remove 1-1"), QStringLiteral("layout"),
                                       QStringLiteral("data 0,1-0,1")}));
    EXPECT_EQ(shownNames(),
              QStringList({QStringLiteral("T3"), QStringLiteral("T2"), QStringLiteral("T0")}));
    // Each persistent index follows its record and keeps its column: T0 goes from row 0 to 2, T3
    // from row 3 to 0.
    EXPECT_EQ(t0.row(), 2);
    EXPECT_EQ(t0.column(), int(Pressure));
    EXPECT_EQ(t3.row(), 0);
    EXPECT_EQ(tester.problems(), QStringList());
}

TEST_F(RefreshTest, AChangedAliasIsAHeaderChangeAndAChangedTypeAReset)
{
    // The type is edited in place, so the model learns of it only from refresh(). Just the header
    // of column 2 is reported, and no cell.
    set.DataType().FieldAt(Pressure)->alias = QStringLiteral("p");
    model.refresh();
    EXPECT_EQ(log.take(), QStringList({QStringLiteral("header 2-2")}));
    EXPECT_EQ(model.headerData(Pressure, Qt::Horizontal).toString(), QStringLiteral("p"));

    // Another value type for a column resets the model even though the number of columns stays at
    // five.
    set.DataType().FieldAt(Volume)->valueTypeId = QMetaType::Int;
    model.refresh();
    EXPECT_EQ(log.take(), QStringList({QStringLiteral("reset")}));

    // With Volume gone, Mode moves from column 4 to column 3.
    set.DataType().RemoveFieldByIndex(Volume, true);
    model.refresh();
    EXPECT_EQ(log.take(), QStringList({QStringLiteral("reset")}));
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Mode"));

    // The new field has a name but no alias, and brings the count back from four columns to five.
    auto *extra = new MDataFieldType;
    extra->name = QStringLiteral("Alarm");
    set.DataType().AddField(extra);
    model.refresh();
    EXPECT_EQ(log.take(), QStringList({QStringLiteral("reset")}));
    EXPECT_EQ(model.columnCount(), 5);
    EXPECT_EQ(tester.problems(), QStringList());
}

} // namespace
