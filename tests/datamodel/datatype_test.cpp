/*
 * Checks a data type as the owner of an ordered list of fields: adding, finding, removing and
 * copying them, and choosing the key field. The same sample type is then written to and read from
 * binary streams and XML, in a shallow form without fields and a deep form with them. Stream tests
 * run once per stream version and compare with expected bytes put together separately, so a
 * matching error in writer and reader cannot pass. Ownership runs through the tests: a field taken
 * out without deletion has to be deleted by the test, while listed fields go with the type.
 */
#include "support/datamodelsamples.h"
#include "support/xmlcompare.h"
#include "support/xmlforms.h"

#include <QMetaObject>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

using testsupport::StreamBytes;

namespace {

// The key mark has to be set before the field is added, because that is when the type decides on
// its key field.
MDataFieldType *makeField(const QString &name, bool key = false)
{
    auto *f = new MDataFieldType;
    f->name = name;
    f->isKey = key;
    return f;
}

} // namespace

TEST(DataTypeFields, AddStringFieldReturnsTheExistingFieldOfThatName)
{
    MDataType t;
    MDataFieldType *a = t.AddStringField(QStringLiteral("Level"));
    // Asking for a name that exists returns the field already there, so callers need not look it
    // up first.
    EXPECT_EQ(t.AddStringField(QStringLiteral("Level")), a);
    EXPECT_EQ(t.FieldNum(), 1);
    EXPECT_EQ(a->typeName, QStringLiteral("String"));
    EXPECT_EQ(a->alias, QStringLiteral("Level"));
    EXPECT_EQ(a->typeId, QVariant(5));
    // The type of the QVariant is checked apart from its value, because a comparison of variants
    // may convert between number types and so hide a difference.
    EXPECT_EQ(a->typeId.userType(), int(QMetaType::Int));
    // No default was given, yet the field must not report a null one.
    EXPECT_FALSE(a->defaultValue.isNull());
    EXPECT_FALSE(a->isKey);
}

TEST(DataTypeFields, LookupsByNamePointerAndIndex)
{
    MDataType t;
    MDataFieldType *a = makeField(QStringLiteral("A"));
    MDataFieldType *b1 = makeField(QStringLiteral("B"));
    MDataFieldType *b2 = makeField(QStringLiteral("B"));
    t.AddField(a);
    t.AddField(b1);
    t.AddField(b2);
    // A null pointer is ignored rather than listed, so the count stays at three.
    t.AddField(nullptr);
    EXPECT_EQ(t.FieldNum(), 3);
    EXPECT_EQ(t.FieldIndex(QStringLiteral("B")), 1);
    EXPECT_EQ(t.FieldIndex(QStringLiteral("b")), -1);
    // A lookup by pointer tells the two B fields apart, while a lookup by name stops at the first
    // one, index 1.
    EXPECT_EQ(t.FieldIndex(b2), 2);
    EXPECT_EQ(t.GetField(QStringLiteral("B")), b1);
    EXPECT_EQ(t.GetField(QStringLiteral("none")), nullptr);
    for (int index : {-1, 3, 1000})
        EXPECT_EQ(t.FieldAt(index), nullptr);
    EXPECT_EQ(t.GetFieldByIndex(0), a);

    // Null entries that a caller puts in the list are skipped and never found by null.
    t.GetFieldList()[0] = nullptr;
    // The list no longer holds this field, so the type will not delete it.
    delete a;
    // The cast selects the overload that takes a field pointer. A null entry is in the list at
    // this point, so a plain search for the pointer would return 0 instead of -1.
    EXPECT_EQ(t.FieldIndex(static_cast<MDataFieldType *>(nullptr)), -1);
    EXPECT_FALSE(t.RemoveField(static_cast<MDataFieldType *>(nullptr), true));
    // Null entries still take up a position, so B remains at 1.
    EXPECT_EQ(t.FieldIndex(QStringLiteral("B")), 1);
}

TEST(DataTypeFields, AddingTheSameFieldTwiceKeepsOneEntry)
{
    MDataType t;
    MDataFieldType *a = makeField(QStringLiteral("A"));
    t.AddField(a);
    // The second call with the same pointer is ignored. Only the pointer counts here: another
    // field of the same name is accepted below.
    t.AddField(a);
    EXPECT_EQ(t.FieldNum(), 1);
    t.AddField(makeField(QStringLiteral("A")));
    EXPECT_EQ(t.FieldNum(), 2) << "equal names stay allowed";
}

TEST(DataTypeKey, FirstAddedKeyFieldWinsAndClearResetsIt)
{
    MDataType t;
    t.AddField(makeField(QStringLiteral("A")));
    MDataFieldType *second = makeField(QStringLiteral("B"), true);
    t.AddField(second);
    t.AddField(makeField(QStringLiteral("C"), true));
    EXPECT_EQ(t.GetKeyField(), second);
    // Field 0 precedes the key field and is now marked too, but changing the mark of a listed
    // field does not choose the key again.
    t.FieldAt(0)->isKey = true;
    EXPECT_EQ(t.GetKeyField(), second) << "the key is decided when a field is added";
    // Clearing deletes the fields, so a key pointer kept afterwards would dangle.
    t.ClearFields();
    EXPECT_EQ(t.GetKeyField(), nullptr);
}

TEST(DataTypeKey, RemovingTheKeyFieldPassesTheKeyOn)
{
    // The key has to pass on in the same way whether the removed field is deleted or just
    // detached.
    for (bool isdel : {true, false}) {
        MDataType t;
        MDataFieldType *k1 = makeField(QStringLiteral("K1"), true);
        MDataFieldType *k2 = makeField(QStringLiteral("K2"), true);
        t.AddField(makeField(QStringLiteral("A")));
        t.AddField(k1);
        t.AddField(k2);
        ASSERT_TRUE(t.RemoveField(QStringLiteral("K1"), isdel));
        EXPECT_EQ(t.GetKeyField(), k2);
        // With K1 gone the list is A, K2, so index 1 is K2. No field marked as key is left after
        // this.
        ASSERT_TRUE(t.RemoveFieldByIndex(1, isdel));
        EXPECT_EQ(t.GetKeyField(), nullptr);
        // Detached fields belong to the test. In the other round the type has already deleted
        // them.
        if (!isdel) {
            delete k1;
            delete k2;
        }
    }
}

TEST(DataTypeRemoval, DetachedFieldOutlivesTheDataType)
{
    auto t = std::make_unique<MDataType>();
    MDataFieldType *f = t->AddStringField(QStringLiteral("Kept"));
    t->AddStringField(QStringLiteral("Other"));
    EXPECT_FALSE(t->RemoveField(QStringLiteral("missing")));
    // Without a second argument the field is detached, not deleted, so f may still be used below.
    EXPECT_TRUE(t->RemoveField(f));
    // The field is no longer listed, so a second removal reports false.
    EXPECT_FALSE(t->RemoveField(f));
    // One field is left, so 1 is the first index past the end. A failed removal returns false and
    // changes nothing.
    for (int index : {-1, 1, 99})
        EXPECT_FALSE(t->RemoveFieldByIndex(index, true));
    EXPECT_EQ(t->FieldNum(), 1);
    // Destroying the type must not touch the detached field, which is read and then deleted by the
    // test.
    t.reset();
    EXPECT_EQ(f->name, QStringLiteral("Kept"));
    delete f;
}

TEST(DataTypeClear, KeepsObjSize)
{
    MDataType t;
    samples::fillTankType(t);
    t.Clear();
    EXPECT_EQ(t.FieldNum(), 0);
    EXPECT_TRUE(t.typeName.isEmpty());
    EXPECT_TRUE(t.typeAlias.isEmpty());
    EXPECT_FALSE(t.typeId.isValid());
    // Clear resets the names, the id and the fields, but this member keeps the value from the
    // sample.
    EXPECT_EQ(t.objSize, 40000);
}

TEST(DataTypeCopy, ShallowKeepsTargetFieldsDeepCopiesThem)
{
    // Held by pointer so that the source can be destroyed before the deep copy is examined.
    auto source = std::make_unique<MDataType>();
    samples::fillTankType(*source);

    MDataType shallow;
    MDataFieldType *own = shallow.AddStringField(QStringLiteral("Own"));
    source->CopyTo(&shallow, false);
    EXPECT_EQ(shallow.typeName, QStringLiteral("Tank"));
    EXPECT_EQ(shallow.typeAlias, QStringLiteral("Tank table"));
    EXPECT_EQ(shallow.typeId, QVariant(42));
    EXPECT_EQ(shallow.objSize, 40000);
    ASSERT_EQ(shallow.FieldNum(), 1);
    // The shallow copy takes over the header values, but the target's field stays the same object.
    EXPECT_EQ(shallow.FieldAt(0), own);

    MDataType deep;
    deep.AddStringField(QStringLiteral("Own"));
    source->CopyTo(&deep, true);
    source->CopyTo(nullptr, true);
    // Any field still shared with the source would be dangling from here on.
    source.reset();
    ASSERT_EQ(deep.FieldNum(), 2);
    EXPECT_EQ(deep.FieldAt(0)->name, QStringLiteral("Mode"));
    EXPECT_EQ(deep.FieldAt(0)->EnumNum(), 2);
    // The key must be the target's own copy of Mode, not a pointer into the source.
    EXPECT_EQ(deep.GetKeyField(), deep.FieldAt(0));
}

TEST(DataTypeCopy, OntoItselfKeepsTheFields)
{
    MDataType t;
    samples::fillTankType(t);
    // Clearing the target first would delete the very fields that are to be copied, so this call
    // must leave the type as it is.
    t.CopyTo(&t, true);
    EXPECT_EQ(t.FieldNum(), 2);
}

// The parameter is the QDataStream version used for both writing and reading.
class DataTypeStream : public ::testing::TestWithParam<int>
{
protected:
    QByteArray write(MDataType &t, bool deep)
    {
        return testsupport::writtenBytes(GetParam(),
                                         [&](QDataStream *s) { t.WriteData(0, s, deep); });
    }
};

TEST_P(DataTypeStream, DeepRecordByteForByteAndBack)
{
    MDataType t;
    samples::fillTankType(t);
    // The expected bytes are assembled for the same stream version, since Qt encodes some types
    // differently from one version to another.
    StreamBytes expected(GetParam());
    samples::tankDeepBytes(expected);
    const QByteArray bytes = write(t, true);
    EXPECT_EQ(testsupport::hex(bytes), testsupport::hex(expected.bytes()));

    MDataType back;
    // A deep read must drop this field, so that only the two from the stream remain.
    back.AddStringField(QStringLiteral("stale"));
    bool atEnd = false;
    testsupport::readBytes(
        bytes, GetParam(), [&](QDataStream *in) { back.ReadData(0, in, true); }, &atEnd);
    // Reaching the end shows that the reader takes exactly as many bytes as the writer produced.
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(back.typeName, QStringLiteral("Tank"));
    EXPECT_EQ(back.typeId, QVariant(42));
    // 40000 lies above 32767, the largest signed 16-bit number, so it comes back as 40000 - 65536
    // = -25536.
    EXPECT_EQ(back.objSize, -25536) << "40000 cut to 16 bits, sign-extended";
    ASSERT_EQ(back.FieldNum(), 2);
    EXPECT_EQ(back.FieldAt(0)->name, QStringLiteral("Mode"));
    EXPECT_EQ(back.FieldAt(1)->name, QStringLiteral("Level"));
    EXPECT_EQ(back.GetKeyField(), back.FieldAt(0));
}

TEST_P(DataTypeStream, ShallowRecordHasTheHeaderOnlyAndKeepsFields)
{
    MDataType t;
    samples::fillTankType(t);
    StreamBytes expected(GetParam());
    samples::tankHeaderBytes(expected);
    // The shallow record stops after the header, which does not include objSize.
    EXPECT_EQ(testsupport::hex(write(t, false)), testsupport::hex(expected.bytes()));

    MDataType back;
    back.objSize = 9;
    MDataFieldType *own = back.AddStringField(QStringLiteral("Own"));
    // The shallow read is given a deep record on purpose, to show where it stops: objSize keeps
    // its 9 and the target's own field survives.
    const QByteArray deepBytes = write(t, true);
    bool atEnd = false;
    testsupport::readBytes(
        deepBytes, GetParam(), [&](QDataStream *in) { back.ReadData(0, in, false); }, &atEnd);
    EXPECT_EQ(back.typeAlias, QStringLiteral("Tank table"));
    EXPECT_EQ(back.objSize, 9);
    EXPECT_EQ(back.FieldAt(0), own);
    EXPECT_FALSE(atEnd) << "a shallow read leaves the deep part unread";
}

TEST_P(DataTypeStream, NullEntriesAreSkippedAndNotCounted)
{
    MDataType t;
    samples::fillTankType(t);
    // The pointer is saved before its entry is nulled, as the type can no longer delete the field
    // and the test has to do so at the end.
    MDataFieldType *mode = t.FieldAt(0);
    t.GetFieldList()[0] = nullptr;
    StreamBytes expected(GetParam());
    // After the header come objSize in 16 bits and the field count. The count is 1 although the
    // list has two entries, because a reader would otherwise expect a field that was never
    // written.
    samples::tankHeaderBytes(expected).i16(40000).i16(1);
    samples::levelFieldBytes(expected);
    EXPECT_EQ(testsupport::hex(write(t, true)), testsupport::hex(expected.bytes()));
    delete mode;
}

INSTANTIATE_TEST_SUITE_P(Versions, DataTypeStream,
                         ::testing::ValuesIn(testsupport::streamVersions));

TEST(DataTypeXml, DeepTreeAndBack)
{
    MDataType t;
    samples::fillTankType(t);
    // The element is created under an arbitrary tag, so the comparison does not rest on a tag
    // chosen by the caller.
    QDomElement e = testsupport::writtenXml(QStringLiteral("Anything"),
                                            [&](QDomElement *el) { t.WriteXml(el, true); });
    EXPECT_TRUE(testsupport::sameTree(QString::fromUtf8(samples::tankDeepXml), e));

    MDataType back;
    back.ReadXml(&e, true);
    EXPECT_EQ(back.objSize, 40000) << "the XML form is not cut to 16 bits";
    ASSERT_EQ(back.FieldNum(), 2);
    // The key is worked out again from the fields that were read, and is the new type's own first
    // field.
    EXPECT_EQ(back.GetKeyField(), back.FieldAt(0));
    EXPECT_EQ(back.FieldAt(1)->typeId, QVariant(5));
}

TEST(DataTypeXml, ShallowWriteCarriesObjSizeAndNoFields)
{
    MDataType t;
    samples::fillTankType(t);
    QDomElement e = testsupport::writtenXml(QStringLiteral("X"),
                                            [&](QDomElement *el) { t.WriteXml(el, false); });
    // Unlike the shallow stream record, the shallow XML form does carry ObjSize; only the field
    // elements are left out.
    EXPECT_TRUE(testsupport::sameTree(
        QStringLiteral(R"(<DataType TypeName="Tank" TypeAlias="Tank table" TypeID="42"
                          TypeIDType="2" ObjSize="40000"/>)"),
        e));
}

TEST(DataTypeXml, DeepReadTakesOnlyFieldElements)
{
    // An element with another tag and a stray piece of text stand before the field. Both must be
    // skipped without ending the read or adding a field.
    QDomElement e = testsupport::parseElement(QStringLiteral(
        R"(<DataType TypeName="T"><Other Name="x"/>text<DataFieldType Name="F"/></DataType>)"));
    MDataType t;
    t.AddStringField(QStringLiteral("stale"));
    t.ReadXml(&e, true);
    ASSERT_EQ(t.FieldNum(), 1);
    EXPECT_EQ(t.FieldAt(0)->name, QStringLiteral("F"));
    // Null arguments make all four calls do nothing. The reads are deep, so the null check has to
    // come before the old fields are cleared, or the count below would be 0.
    t.ReadXml(nullptr, true);
    t.WriteXml(nullptr, true);
    t.ReadData(0, nullptr, true);
    t.WriteData(0, nullptr, true);
    EXPECT_EQ(t.FieldNum(), 1);
}

TEST(DataTypeMetaObject, SlotsAnswerByName)
{
    MDataType t;
    EXPECT_STREQ(t.metaObject()->className(), "MDataType");
    EXPECT_EQ(t.parent(), nullptr);
    MDataFieldType *made = nullptr;
    // Calls by name go through Qt's meta-object at run time, so the compiler cannot notice when a
    // slot is renamed or its types change.
    ASSERT_TRUE(QMetaObject::invokeMethod(&t, "AddStringField",
                                          Q_RETURN_ARG(MDataFieldType *, made),
                                          Q_ARG(QString, QStringLiteral("Level"))));
    ASSERT_NE(made, nullptr);
    // Starts at -2 so that an untouched variable differs both from a failed lookup, -1, and from
    // the expected 0.
    int index = -2;
    ASSERT_TRUE(QMetaObject::invokeMethod(&t, "FieldIndex", Q_RETURN_ARG(int, index),
                                          Q_ARG(QString, QStringLiteral("Level"))));
    EXPECT_EQ(index, 0);
    // RemoveField(name) exists only through the default argument of isdel: the field is
    // detached, not deleted.
    bool removed = false;
    ASSERT_TRUE(QMetaObject::invokeMethod(&t, "RemoveField", Q_RETURN_ARG(bool, removed),
                                          Q_ARG(QString, QStringLiteral("Level"))));
    EXPECT_TRUE(removed);
    EXPECT_EQ(t.FieldNum(), 0);
    EXPECT_EQ(made->name, QStringLiteral("Level"));
    // The removal only detached the field, so it must be deleted here.
    delete made;
    // The signatures must be in Qt's normalised form, without spaces or argument names, or
    // indexOfSlot returns -1.
    EXPECT_GE(t.metaObject()->indexOfSlot("RemoveFieldByIndex(int)"), 0);
    EXPECT_GE(t.metaObject()->indexOfSlot("CopyTo(MDataType*,bool)"), 0);
}
