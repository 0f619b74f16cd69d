/*
 * Treats a data set as a list of record pointers, some of them null, over a data type that
 * supplies field names, positions and defaults. Most tests write a value by field name or index,
 * which creates or lengthens records on the way, then read it back and check the record count and
 * the change flags. Record lists and data types are reached by reference, so a test can also
 * append records or add fields directly. The set owns its records; its data type is either its own
 * or one passed in from outside, which decides who deletes the fields.
 */
#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdataobjectset.h"
#include "datamodel/mdataset.h"
#include "datamodel/mdataset_p.h"
#include "support/destructionlog.h"

#include <QMetaObject>
#include <gtest/gtest.h>
#include <memory>

using kelvora::internal::sameVariant;

// A set whose data type has the fields Level (default "5"), Mode and Name.
class DataSetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order of these calls fixes the indexes the tests use as bare numbers: Level 0, Mode
        // 1, Name 2.
        set.DataType().AddStringField(QStringLiteral("Level"))->defaultValue = QStringLiteral("5");
        set.DataType().AddStringField(QStringLiteral("Mode"));
        set.DataType().AddStringField(QStringLiteral("Name"));
    }
    MDataSet set;
};

TEST_F(DataSetFixture, ReadsFallBackToDefaultsWithoutChangingTheSet)
{
    const MDataFieldValue level = set.GetFieldValueByIndex(0);
    EXPECT_EQ(level.value, QVariant(QStringLiteral("5")));
    EXPECT_EQ(level.value.userType(), int(QMetaType::QString));
    EXPECT_FALSE(level.changed);
    // -1 and 3 lie just outside the field indexes 0 to 2, so there is no default to fall back on
    // and the value is invalid.
    for (int field : {-1, 3})
        EXPECT_FALSE(set.GetFieldValueByIndex(field).value.isValid()) << field;
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("Level"), 7).value, QVariant(QStringLiteral("5")));
    // The reads above, one of them for record 7, must not have created records.
    EXPECT_EQ(set.DataNum(), 0);

    MDataFieldValue v(QVariant(1));
    // This gives record 0 two values, for fields 0 and 1. Field 2 then lies past its end, and
    // reading it yields the default of Name, an empty string.
    set.SetFieldValueByIndex(v, 1, 0);
    EXPECT_FALSE(set.GetFieldValue(QStringLiteral("level")).value.isValid());
    EXPECT_EQ(set.GetFieldValueByIndex(2, 0).value, QVariant(QString())) << "record too short";
}

TEST_F(DataSetFixture, WriteBeyondTheEndGrowsWithNullRecords)
{
    MDataFieldValue v(QVariant(7));
    // The arguments are value, field, record: writing record 3 takes the count from 0 to 4, and
    // only that last entry gets an object.
    set.SetFieldValueByIndex(v, 2, 3);
    ASSERT_EQ(set.DataNum(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(set.DataAt(i), nullptr);
    MDataObject *record = set.DataAt(3);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->DataType(), &set.DataType());
    // The record is padded up to the written field, so writing field 2 gives three values. The two
    // in front stay invalid and unmarked.
    ASSERT_EQ(record->GetFieldList().size(), 3);
    EXPECT_FALSE(record->FieldAt(0).value.isValid());
    EXPECT_FALSE(record->FieldAt(0).changed);
    EXPECT_EQ(record->FieldAt(2).value, QVariant(7));
    EXPECT_TRUE(record->FieldAt(2).changed);
    EXPECT_TRUE(set.IsChanged());
    EXPECT_EQ(set.DataAt(4), nullptr);
    EXPECT_EQ(set.DataAt(-1), nullptr);
    // Reads and writes skip null records.
    EXPECT_EQ(set.GetFieldValueByIndex(0, 1).value, QVariant(QStringLiteral("5")));
    // Entries 0 to 2 are still null here, so each of these calls has to step over them.
    set.FillData();
    set.ClearFieldValue();
    set.SetChanged(false);
    EXPECT_FALSE(set.IsChanged());
}

TEST_F(DataSetFixture, ChangeFlagComparesWithWhatIsStored)
{
    struct Step
    {
        QVariant value;
        QVariant second;
        bool changed;
    };
    // The order matters, as each step is compared with what the one before it stored. The step
    // from 1.0 to 1.0000000000001 differs by 1e-13, which a tolerant comparison such as
    // qFuzzyCompare would take as equal.
    const Step steps[] = {
        {QVariant(), QVariant(), false},    // equals the empty value it replaces
        {QVariant(1.0), QVariant(), true},  // new value
        {QVariant(1.0), QVariant(), false}, // same again
        {QVariant(1.0000000000001), QVariant(), true},
        {QVariant(1.0000000000001), QVariant(3), true}, // second value differs
        {QVariant(1.0000000000001), QVariant(3), false},
    };
    for (const Step &s : steps) {
        MDataFieldValue v(s.value);
        v.secondValue = s.second;
        // The flag goes in as the opposite of the expected one, so a setter that merely copied it
        // from the argument would fail every step.
        v.changed = !s.changed;
        set.SetFieldValue(v, QStringLiteral("Mode"));
        const MDataFieldValue stored = set.GetFieldValue(QStringLiteral("Mode"));
        EXPECT_EQ(stored.changed, s.changed) << s.value.toString().toStdString();
        EXPECT_EQ(stored.secondValue, s.second);
        EXPECT_EQ(v.changed, !s.changed) << "the argument is not changed";
    }
}

TEST(VariantEquality, SameTypeDoublesCompareExactly)
{
    EXPECT_FALSE(sameVariant(QVariant(1.0), QVariant(1.0000000000001)));
    EXPECT_TRUE(sameVariant(QVariant(1.0), QVariant(1.0)));
    // 1.0000001f is the next float above 1, so this allows no tolerance at all.
    EXPECT_FALSE(sameVariant(QVariant(1.0f), QVariant(1.0000001f)));
    EXPECT_TRUE(sameVariant(QVariant(7), QVariant(7)));
    EXPECT_FALSE(sameVariant(QVariant(7), QVariant(8)));
    EXPECT_TRUE(sameVariant(QVariant(), QVariant()));
}

TEST_F(DataSetFixture, UnknownNamesNegativeAndAbsurdIndexesWriteNothing)
{
    MDataFieldValue v(QVariant(1));
    set.SetFieldValue(v, QStringLiteral("Missing"), 2);
    set.SetFieldValueByIndex(v, -1, 0);
    set.SetFieldValueByIndex(v, 0, -1);
    set.SetFieldValue(v, QStringLiteral("Level"), -3);
    set.SetFieldValueByIndex(v, 0, MDataSet::maxRecordIndex + 1);
    set.SetFieldValueByIndex(v, 0, std::numeric_limits<int>::max());
    // On this set of three fields minValueCapacity is the first field index refused, and the index
    // one below it is accepted further down. The count of 0 shows that a refused write does not
    // leave an empty record behind.
    set.SetFieldValueByIndex(v, MDataSet::minValueCapacity, 0);
    set.SetFieldValueByIndex(v, std::numeric_limits<int>::max(), 0);
    EXPECT_EQ(set.DataNum(), 0);
    set.SetFieldValueByIndex(v, MDataSet::minValueCapacity - 1, 0);
    ASSERT_EQ(set.DataNum(), 1);
    EXPECT_EQ(set.DataAt(0)->GetFieldList().size(), MDataSet::minValueCapacity);
}

TEST_F(DataSetFixture, WritingAValueThatLivesInTheGrowingRecord)
{
    MDataFieldValue v(QVariant(QStringLiteral("first")));
    set.SetFieldValueByIndex(v, 0, 0);
    // This refers into the record's own value list, which grows from 1 to 5001 values in the next
    // call and may move in memory. The setter must therefore have taken the value before growing,
    // and the reference must not be used afterwards.
    MDataFieldValue &inside = set.DataAt(0)->GetFieldList()[0];
    set.SetFieldValueByIndex(inside, 5000, 0);
    EXPECT_EQ(set.GetFieldValueByIndex(5000).value, QVariant(QStringLiteral("first")));
    EXPECT_TRUE(set.GetFieldValueByIndex(5000).changed);
}

TEST_F(DataSetFixture, FillDataPadsShortRecordsOnly)
{
    auto *shortRecord = new MDataObject(&set.DataType());
    shortRecord->AddData(MDataFieldValue(QVariant(1)), -1);
    auto *longRecord = new MDataObject(&set.DataType());
    for (int i = 0; i < 5; ++i)
        longRecord->AddData(MDataFieldValue(QVariant(i)), -1);
    // The records enter the list without going through a setter, and from here on the set deletes
    // them.
    set.DataList() << shortRecord << nullptr << longRecord;
    // Padding goes up to the three fields of the data type: the short record grows from 1 value to
    // 3, the long one keeps its 5.
    set.FillData();
    EXPECT_EQ(shortRecord->GetFieldList().size(), 3);
    EXPECT_FALSE(shortRecord->FieldAt(2).changed);
    EXPECT_EQ(longRecord->GetFieldList().size(), 5);

    EXPECT_FALSE(set.IsChanged());
    // Appending and padding did not mark the set as changed, but clearing does. It also empties
    // values beyond the last field, without shortening the record.
    set.ClearFieldValue();
    EXPECT_TRUE(set.IsChanged());
    EXPECT_FALSE(longRecord->FieldAt(4).value.isValid());
    EXPECT_EQ(longRecord->GetFieldList().size(), 5);
    set.SetChanged(false);
    EXPECT_FALSE(set.IsChanged());
}

TEST_F(DataSetFixture, CopyShallowAndDeep)
{
    MDataFieldValue v(QVariant(3));
    set.SetFieldValueByIndex(v, 0, 0);
    // Record 1 stays null, so the source has three entries and a copy only two: source record 2,
    // with identifier 12, becomes record 1 of the copy.
    set.SetFieldValueByIndex(v, 1, 2);
    set.DataAt(0)->objId = QVariant(10);
    set.DataAt(2)->objId = QVariant(12);

    MDataSet shallow;
    // The target starts with a field and five entries of its own, to show that a shallow copy
    // replaces the entries but keeps the data type.
    shallow.DataType().AddStringField(QStringLiteral("Own"));
    shallow.SetFieldValueByIndex(v, 0, 4);
    set.CopyTo(&shallow, false);
    ASSERT_EQ(shallow.DataNum(), 2) << "null entries close up";
    EXPECT_EQ(shallow.DataAt(1)->objId, QVariant(12));
    EXPECT_EQ(shallow.DataAt(1)->GetFieldList().size(), 0);
    // Copied records must point to the target's data type, since the source may be destroyed
    // first.
    EXPECT_EQ(shallow.DataAt(1)->DataType(), &shallow.DataType());
    ASSERT_EQ(shallow.DataType().FieldNum(), 1);
    EXPECT_EQ(shallow.DataType().FieldAt(0)->name, QStringLiteral("Own"));

    MDataSet deep;
    set.CopyTo(&deep, true);
    set.CopyTo(nullptr, true);
    ASSERT_EQ(deep.DataNum(), 2);
    EXPECT_EQ(deep.DataType().FieldNum(), 3);
    EXPECT_EQ(deep.GetFieldValueByIndex(1, 1).value, QVariant(3));
    EXPECT_TRUE(deep.GetFieldValueByIndex(1, 1).changed);
}

TEST_F(DataSetFixture, CopyOntoItselfOrASetSharingTheDataTypeKeepsTheFields)
{
    MDataFieldValue v(QVariant(3));
    set.SetFieldValueByIndex(v, 0, 0);
    // Emptying the target before reading the source would lose everything here, as both are the
    // same set.
    set.CopyTo(&set, true);
    EXPECT_EQ(set.DataNum(), 1);
    EXPECT_EQ(set.DataType().FieldNum(), 3);

    // This set has its own records but shares the data type, so replacing the target's fields
    // would wipe the source's as well. Both directions are tried.
    MDataObjectSet sharing(&set.DataType());
    set.CopyTo(&sharing, true);
    EXPECT_EQ(set.DataType().FieldNum(), 3);
    EXPECT_EQ(sharing.GetFieldValueByIndex(0).value, QVariant(3));
    sharing.CopyTo(&set, true);
    EXPECT_EQ(set.DataType().FieldNum(), 3);
    EXPECT_EQ(set.GetFieldValueByIndex(0).value, QVariant(3));
}

TEST(DataObjectSet, UsesAndSparesTheExternalDataType)
{
    MDataType external;
    MDataFieldType *field = external.AddStringField(QStringLiteral("Level"));
    {
        // The inner block destroys the set before the checks below, which show that the external
        // type still holds the very same field object.
        MDataObjectSet set(&external);
        EXPECT_EQ(&set.DataType(), &external);
        MDataFieldValue v(QVariant(2));
        set.SetFieldValue(v, QStringLiteral("Level"), 1);
        EXPECT_EQ(set.DataAt(1)->DataType(), &external);
        EXPECT_STREQ(set.metaObject()->className(), "MDataSet");
    }
    EXPECT_EQ(external.FieldNum(), 1);
    EXPECT_EQ(external.FieldAt(0), field);
}

TEST(DataObjectSet, NullDataTypeFallsBackToAnEmptyOwnType)
{
    MDataObjectSet set(nullptr);
    MDataFieldValue v(QVariant(2));
    // The empty type knows no Level, so this writes nothing. The write by index succeeds, because
    // an index may lie beyond the data type's fields.
    set.SetFieldValue(v, QStringLiteral("Level"));
    set.SetFieldValueByIndex(v, 0, 0);
    EXPECT_EQ(set.DataType().FieldNum(), 0);
    EXPECT_EQ(set.GetFieldValueByIndex(0).value, QVariant(2));
}

TEST_F(DataSetFixture, SlotsAnswerByName)
{
    EXPECT_STREQ(set.metaObject()->className(), "MDataSet");
    MDataFieldValue v(QVariant(8));
    // SetFieldValue(v, name) exists only through the default record index 0.
    ASSERT_TRUE(QMetaObject::invokeMethod(&set, "SetFieldValue", Q_ARG(MDataFieldValue &, v),
                                          Q_ARG(QString, QStringLiteral("Name"))));
    MDataFieldValue got;
    ASSERT_TRUE(QMetaObject::invokeMethod(&set, "GetFieldValue", Q_RETURN_ARG(MDataFieldValue, got),
                                          Q_ARG(QString, QStringLiteral("Name")), Q_ARG(int, 0)));
    EXPECT_EQ(got.value, QVariant(8));
    int num = 0;
    ASSERT_TRUE(QMetaObject::invokeMethod(&set, "DataNum", Q_RETURN_ARG(int, num)));
    EXPECT_EQ(num, 1);
    ASSERT_TRUE(QMetaObject::invokeMethod(&set, "SetChanged", Q_ARG(bool, false)));
    EXPECT_FALSE(set.IsChanged());
    // CopyTo is not known to the meta-object, so it cannot be invoked by name.
    EXPECT_EQ(set.metaObject()->indexOfMethod("CopyTo(MDataSet*,bool)"), -1);
}

TEST(DataSetLifetime, DestroyingTheSetDeletesRecordsAndOwnFields)
{
    // Declared before the set so that it outlives it: the counted objects report their destruction
    // here, even when a failed assertion ends the test early.
    DestructionLog log;
    auto set = std::make_unique<MDataSet>();
    auto *level = new Counted<MDataFieldType>(log, QStringLiteral("field Level"));
    level->name = QStringLiteral("Level");
    set->DataType().AddField(level);
    auto *mode = new Counted<MDataFieldType>(log, QStringLiteral("field Mode"));
    mode->name = QStringLiteral("Mode");
    set->DataType().AddField(mode);
    set->DataList().append(
        new Counted<MDataObject>(log, QStringLiteral("appended record"), &set->DataType()));
    MDataFieldValue v(QVariant(1));
    // The record created at index 3 is a plain one and leaves no entry in the log, so only the
    // appended record and the two fields are expected there.
    set->SetFieldValueByIndex(v, 0, 3);
    ASSERT_EQ(set->DataNum(), 4) << "null entries between the appended and the written record";

    set.reset();
    // Each exactly once, the records while their data type still had its fields.
    EXPECT_EQ(log.all().join(QStringLiteral(", ")).toStdString(),
              "appended record, field Level, field Mode");
}
