// The item model's table: headers, values by role, and edits that convert or are refused.
#include "modeltesting.h"

#include "datamodel/mdataobject.h"
#include "model/mdatasetmodel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <limits>

using namespace modeltesting;

namespace {

// Holds a set of two unflagged records and no model: each test builds its own, since some start
// without a set or need two models on one set.
class DataSetModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        makeTankType(set);
        // T1 takes the default volume 1.5 and mode 0, "off"; T2 gives all five values, so the two
        // rows differ in every column.
        addTank(set, QStringLiteral("T1"), 40, 3);
        addTank(set, QStringLiteral("T2"), 95, 9, 2.25, 1);
    }

    MDataSet set;
};

// Reads each kind of column through the roles a view uses. The header shows the alias while its
// tooltip keeps the field's name.
TEST_F(DataSetModelTest, ShowsFieldsAsColumnsAndRecordsAsRows)
{
    MDataSetModel model(&set);
    Tester tester(&model);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.headerData(Level, Qt::Horizontal).toString(), QStringLiteral("Level (%)"));
    EXPECT_EQ(model.headerData(Level, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("Level"));
    // Without an alias the header shows the name.
    EXPECT_EQ(model.headerData(Volume, Qt::Horizontal).toString(), QStringLiteral("Volume"));
    EXPECT_EQ(model.data(model.index(1, Name)).toString(), QStringLiteral("T2"));
    EXPECT_EQ(model.data(model.index(1, Level), Qt::EditRole), QVariant(95));
    EXPECT_EQ(model.data(model.index(1, Volume)), QVariant(2.25));
    // An enumerated value shows its description, and edits as the value.
    EXPECT_EQ(model.data(model.index(1, Mode)).toString(), QStringLiteral("on"));
    // Display and edit roles differ here: the view shows "on", but an editor starts from the
    // stored 1.
    EXPECT_EQ(model.data(model.index(1, Mode), Qt::EditRole), QVariant(1));
    EXPECT_EQ(model.data(model.index(0, Mode), MDataSetModel::FieldNameRole).toString(),
              QStringLiteral("Mode"));
    EXPECT_TRUE(model.flags(model.index(0, Level)) & Qt::ItemIsEditable);
    // Row 2 is one past the last, so index() gives an invalid index and data() must answer with an
    // invalid value.
    EXPECT_FALSE(model.data(model.index(2, Level)).isValid());
    EXPECT_EQ(tester.problems(), QStringList());
}

// Goes from no set to a set and back on one model. Calling refresh() with no set must be harmless,
// and dropping the set must take away the columns as well as the rows.
TEST_F(DataSetModelTest, NoSetIsAnEmptyTable)
{
    MDataSetModel model;
    Tester tester(&model);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    model.refresh();
    model.setDataSet(&set);
    EXPECT_EQ(model.rowCount(), 2);
    model.setDataSet(nullptr);
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_EQ(tester.problems(), QStringList());
}

// One edit of a fresh T1 record. For a refused edit, stored repeats what addTank() put there:
// level 40, pressure 3 or volume 1.5.
struct EditCase
{
    const char *what;
    int column;
    QVariant input;
    bool accepted;
    QVariant stored; // what the record holds afterwards
};

// An accepted edit must leave four traces that agree: the converted value, the field's flag, the
// set's IsChanged() and one dataChanged. A refused one must leave none of them. "3 bar" shows that
// a number with text after it is not cut down to 3.
TEST_F(DataSetModelTest, EditsConvertToTheFieldTypeOrAreRefused)
{
    const EditCase cases[] = {
        {"text to int", Level, QStringLiteral("77"), true, 77},
        {"double to int", Pressure, 4.0, true, 4},
        {"text to double", Volume, QStringLiteral("3.75"), true, 3.75},
        {"int to string", Name, 12, true, QStringLiteral("12")},
        {"not a number", Level, QStringLiteral("high"), false, 40},
        {"trailing junk", Pressure, QStringLiteral("3 bar"), false, 3},
        {"no value", Volume, QVariant(), false, 1.5},
    };
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own set, so that IsChanged() and the signal count speak of this edit
        // alone.
        MDataSet fresh;
        makeTankType(fresh);
        addTank(fresh, QStringLiteral("T1"), 40, 3);
        MDataSetModel model(&fresh);
        Tester tester(&model);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        EXPECT_EQ(model.setData(model.index(0, c.column), c.input), c.accepted);
        const MDataFieldValue &v = fresh.DataAt(0)->GetFieldList().at(c.column);
        EXPECT_EQ(v.value, c.stored);
        // Variants of different types can compare equal, such as 77 and "77", so the type is
        // checked separately.
        EXPECT_EQ(v.value.userType(), c.stored.userType());
        EXPECT_EQ(v.changed, c.accepted);
        EXPECT_EQ(fresh.IsChanged(), c.accepted);
        EXPECT_EQ(changed.count(), c.accepted ? 1 : 0);
        EXPECT_EQ(model.data(model.index(0, c.column), Qt::EditRole), c.stored);
        EXPECT_EQ(tester.problems(), QStringList());
    }
}

TEST_F(DataSetModelTest, AnEditFlagsExactlyThatCellAndAnEqualValueKeepsTheFlag)
{
    MDataSetModel model(&set);
    ASSERT_TRUE(model.setData(model.index(1, Pressure), 10));
    // Repeats the edit with the value now stored: it is accepted, and the flag from the first edit
    // must survive.
    ASSERT_TRUE(model.setData(model.index(1, Pressure), 10));
    // Looks at all ten cells, so a flag set on a neighbour or on the whole record would show.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 5; ++column) {
            const bool edited = row == 1 && column == Pressure;
            EXPECT_EQ(set.DataAt(row)->GetFieldList().at(column).changed, edited)
                << row << "," << column;
        }
    }
    // An edit back to the first value is still an edit the agent must write.
    ASSERT_TRUE(model.setData(model.index(1, Pressure), 9));
    EXPECT_TRUE(set.DataAt(1)->GetFieldList().at(Pressure).changed);
    EXPECT_EQ(set.DataAt(1)->GetFieldList().at(Pressure).value, QVariant(9));
}

// One edit of a field whose value and flag are set up beforehand. The held type may differ from
// the field's, such as an int in the double field Volume.
struct EqualEditCase
{
    const char *what;
    int column;
    QVariant held; // what the record holds before the edit
    bool heldChanged;
    QVariant input;
    QVariant stored; // what the record holds afterwards
    bool changed;
    bool reported; // as dataChanged of the cell
};

// A value the set finds equal to the stored one leaves the record as it was, whatever the
// types, so that an earlier edit still reaches UpdateData; one it finds different is stored
// exactly and flagged.
TEST_F(DataSetModelTest, AnEqualValueOfAnotherTypeKeepsTheStoredValueAndItsFlag)
{
    // About 8.9e-16 above 1.0: a different double, but one that a tolerant comparison like
    // qFuzzyCompare would take for equal.
    const double nearOne = 1.0 + 4 * std::numeric_limits<double>::epsilon();
    // Where the input equals the held value, stored repeats held, type included, and changed
    // repeats the old flag. The last two cases differ: "15" replaces the int 14 by the double
    // 15.0, the field's own type, and raises the flag.
    const EqualEditCase cases[] = {
        // what, column, held, flagged, input, stored, flagged, reported
        {"text on a double field holding an int", Volume, 14, true, QStringLiteral("14"), 14, true,
         false},
        {"double on a double field holding an int", Volume, 14, true, 14.0, 14, true, false},
        {"int on a double field holding an int", Volume, 14, true, 14, 14, true, false},
        {"unflagged int stays an int", Volume, 14, false, QStringLiteral("14"), 14, false, false},
        {"text on an int field", Level, 14, true, QStringLiteral("14"), 14, true, false},
        {"double on an int field", Level, 14, true, 14.0, 14, true, false},
        {"long long on an int field", Level, 14, true, qlonglong(14), 14, true, false},
        {"int field holding a long long", Level, qlonglong(14), true, 14, qlonglong(14), true,
         false},
        {"int on a string field", Name, QStringLiteral("14"), true, 14, QStringLiteral("14"), true,
         false},
        {"another value is stored", Volume, 14, false, QStringLiteral("15"), 15.0, true, true},
        {"a double a little apart is stored exactly", Volume, 1.0, false, nearOne, nearOne, true,
         true},
    };
    for (const EqualEditCase &c : cases) {
        SCOPED_TRACE(c.what);
        MDataSet fresh;
        makeTankType(fresh);
        addTank(fresh, QStringLiteral("T1"), 40, 3);
        MDataFieldValue held(c.held);
        // An edit must touch the value alone; this companion value shows whether the rest of the
        // field's data survives.
        held.secondValue = QStringLiteral("kept");
        fresh.SetFieldValueByIndex(held, c.column, 0);
        // Set after the write, so that the case starts from its own flag whatever the write did to
        // it.
        fresh.DataAt(0)->GetFieldList()[c.column].changed = c.heldChanged;
        // Built once the held value is in place, so the model starts from it and any dataChanged
        // comes from the edit.
        MDataSetModel model(&fresh);
        Tester tester(&model);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // True even when nothing is stored: an equal value counts as accepted, not refused.
        EXPECT_TRUE(model.setData(model.index(0, c.column), c.input));
        const MDataFieldValue &v = fresh.DataAt(0)->GetFieldList().at(c.column);
        EXPECT_EQ(v.value, c.stored);
        EXPECT_EQ(v.value.userType(), c.stored.userType());
        EXPECT_EQ(v.secondValue, QVariant(QStringLiteral("kept")));
        EXPECT_EQ(v.changed, c.changed);
        EXPECT_EQ(changed.count(), c.reported ? 1 : 0);
        EXPECT_EQ(model.data(model.index(0, c.column), Qt::EditRole), c.stored);
        EXPECT_EQ(tester.problems(), QStringList());
    }
}

// Each setData() here must return false and leave the set unflagged, for a different reason each
// time.
TEST_F(DataSetModelTest, RefusesOtherRolesForeignIndexesAndRecordsTheSetDropped)
{
    MDataSetModel model(&set);
    // Shows the same set, so its index has a matching row and column and differs only in the model
    // it belongs to.
    MDataSetModel other(&set);
    EXPECT_FALSE(model.setData(model.index(0, Level), 1, Qt::DisplayRole));
    EXPECT_FALSE(model.setData(other.index(0, Level), 1));
    EXPECT_FALSE(model.setData(QModelIndex(), 1));
    // The set dropped the second record behind the model's back: until refresh() the row is
    // still shown, but an edit of it goes nowhere.
    delete set.DataList().takeLast();
    EXPECT_EQ(model.rowCount(), 2);
    // The index is still valid, as the model counts two rows; the refusal has to come from finding
    // that the set no longer holds the record.
    EXPECT_FALSE(model.setData(model.index(1, Level), 1));
    // The first record is still there, so this also covers the three refused edits of its level or
    // of no cell.
    EXPECT_FALSE(set.IsChanged());
    model.refresh();
    EXPECT_EQ(model.rowCount(), 1);
}

} // namespace
