/*
 * Checks a record of field values in memory, as a byte stream and as XML. The in-memory tests
 * compare the list of values after each kind of edit, including indexes outside the list. The
 * stream tests run once for each listed stream version, with a fixture that writes and reads at
 * the same version, and compare the output with bytes from the shared samples. The XML tests
 * compare trees instead. Both forms are then read into a second object to see which values and
 * types survive.
 */
#include "support/datamodelsamples.h"
#include "support/xmlcompare.h"
#include "support/xmlforms.h"

#include <gtest/gtest.h>

using testsupport::StreamBytes;

namespace {

// Takes the values alone, without second values or changed marks, so that a whole list can be
// compared at once.
QVector<QVariant> valuesOf(MDataObject &o)
{
    QVector<QVariant> result;
    for (const MDataFieldValue &v : o.GetFieldList())
        result.append(v.value);
    return result;
}

} // namespace

TEST(DataObject, FieldNumFollowsTheDataTypeOrTheValues)
{
    MDataType t;
    for (const char *name : {"a", "b", "c"})
        t.AddStringField(QString::fromLatin1(name));
    MDataObject bound(&t);
    // With a data type the number comes from its fields: 3 here, although no value is stored yet.
    // Without one, as below, it is the number of values.
    EXPECT_EQ(bound.FieldNum(), 3);
    EXPECT_EQ(bound.GetFieldList().size(), 0);
    EXPECT_FALSE(bound.IsChanged());
    EXPECT_EQ(bound.DataType(), &t);

    MDataObject free(nullptr);
    free.AddData(MDataFieldValue(QVariant(1)), -1);
    free.AddData(MDataFieldValue(QVariant(2)), -1);
    EXPECT_EQ(free.FieldNum(), 2);
}

TEST(DataObject, AddDataInsertsOrAppends)
{
    struct Case
    {
        int index;
        QVector<QVariant> expected;
    };
    const QVariant x(1), y(2), v(9);
    // With 1, 2 in the list and 9 to insert, index 1 gives 1, 9, 2. Index 2 equals the size and
    // appends, and so do the indexes outside the list, -1 and 7.
    const Case cases[] = {
        {0, {v, x, y}}, {1, {x, v, y}}, {2, {x, y, v}}, {-1, {x, y, v}}, {7, {x, y, v}}};
    for (const Case &c : cases) {
        MDataObject o(nullptr);
        o.AddData(MDataFieldValue(x), -1);
        o.AddData(MDataFieldValue(y), -1);
        o.AddData(MDataFieldValue(v), c.index);
        EXPECT_EQ(valuesOf(o), c.expected) << "index " << c.index;
    }
}

TEST(DataObject, FieldAtClampsAndWritesThrough)
{
    MDataObject o(nullptr);
    for (int i : {1, 2, 3})
        o.AddData(MDataFieldValue(QVariant(i)), -1);
    // An index outside the list is moved to the nearest end: with three values, -5 gives the first
    // and 10 the last.
    EXPECT_EQ(o.FieldAt(-5).value, QVariant(1));
    EXPECT_EQ(o.FieldAt(1).value, QVariant(2));
    EXPECT_EQ(o.FieldAt(10).value, QVariant(3));
    // FieldAt returns a reference, so these assignments alter the record itself. The mark on one
    // field is enough for IsChanged of the record.
    o.FieldAt(1).value = QVariant(20);
    o.FieldAt(1).changed = true;
    EXPECT_EQ(valuesOf(o), (QVector<QVariant>{1, 20, 3}));
    EXPECT_TRUE(o.IsChanged());
}

TEST(DataObject, FieldAtOnARecordWithoutValuesGivesAnEmptyValue)
{
    MDataObject o(nullptr);
    // An empty list has no element to clamp to, so the call adds an empty value and returns that.
    // Even a plain read therefore grows the list to one.
    EXPECT_FALSE(o.FieldAt(3).value.isValid());
    EXPECT_EQ(o.GetFieldList().size(), 1);
}

TEST(DataObject, RemoveDataStaysInsideTheList)
{
    MDataObject o(nullptr);
    for (int i : {1, 2, 3})
        o.AddData(MDataFieldValue(QVariant(i)), -1);
    // Leaves 2, 3. After that -1 and 2 are both outside the list, 2 being its new size, and are
    // ignored instead of clamped as in FieldAt.
    o.RemoveData(0);
    o.RemoveData(-1);
    o.RemoveData(2);
    EXPECT_EQ(valuesOf(o), (QVector<QVariant>{2, 3}));
}

TEST(DataObject, CopiesAreIndependentAndShareTheDataType)
{
    MDataType t;
    MDataObject source(&t);
    source.objId = QVariant(4);
    source.AddData(MDataFieldValue(QVariant(1)), -1);
    MDataObject copy(source);
    copy.FieldAt(0).value = QVariant(2);
    EXPECT_EQ(source.FieldAt(0).value, QVariant(1));
    // The values are copied, but the type is the same object, compared by its address.
    EXPECT_EQ(copy.DataType(), &t);
    MDataObject assigned(nullptr);
    assigned = source;
    EXPECT_EQ(assigned.DataType(), &t);
    EXPECT_EQ(assigned.objId, QVariant(4));
    // Clear drops the id but keeps the data type, so the record stays bound to it.
    source.Clear();
    EXPECT_FALSE(source.objId.isValid());
    EXPECT_EQ(source.DataType(), &t);
}

class DataObjectStream : public ::testing::TestWithParam<int>
{
protected:
    QByteArray write(MDataObject &o)
    {
        return testsupport::writtenBytes(GetParam(), [&](QDataStream *s) { o.WriteData(0, s); });
    }
    void read(MDataObject &o, const QByteArray &bytes)
    {
        testsupport::readBytes(bytes, GetParam(), [&](QDataStream *in) { o.ReadData(0, in); });
    }
};

TEST_P(DataObjectStream, RecordByteForByteAndBack)
{
    MDataObject o(nullptr);
    samples::fillRecord(o);
    // The expected bytes are built without regard to these two settings, so equal bytes show that
    // neither is written.
    o.FieldAt(0).secondValue = QVariant(99);
    o.FieldAt(0).changed = true;
    StreamBytes expected(GetParam());
    samples::recordBytes(expected);
    const QByteArray bytes = write(o);
    EXPECT_EQ(testsupport::hex(bytes), testsupport::hex(expected.bytes()));

    MDataObject back(nullptr);
    // The value already present must be replaced by the read; if it were kept, the size below
    // would be 6.
    back.AddData(MDataFieldValue(QVariant(7)), -1);
    read(back, bytes);
    // The id is too large for 32 bits, so a narrower read would not give it back.
    EXPECT_EQ(back.objId, QVariant(qlonglong(9000000000LL)));
    ASSERT_EQ(back.GetFieldList().size(), 5);
    for (int i = 0; i < 5; ++i) {
        // QVariant equality in Qt 5 may convert between types, so the types are compared
        // separately.
        EXPECT_EQ(back.FieldAt(i).value.userType(), o.FieldAt(i).value.userType()) << i;
        EXPECT_FALSE(back.FieldAt(i).secondValue.isValid());
        EXPECT_FALSE(back.FieldAt(i).changed);
    }
    EXPECT_EQ(back.FieldAt(2).value, QVariant(2.5));
}

TEST_P(DataObjectStream, CountIsUnsigned16Bits)
{
    MDataObject o(nullptr);
    // 40000 is above 32767; taken as a signed 16-bit number, the count would read back as 40000 -
    // 65536 = -25536.
    o.GetFieldList().resize(40000);
    MDataObject back(nullptr);
    read(back, write(o));
    EXPECT_EQ(back.GetFieldList().size(), 40000);
}

TEST_P(DataObjectStream, MoreValuesThanTheCountHoldsAreClamped)
{
    MDataObject o(nullptr);
    o.GetFieldList().resize(70000);
    const QByteArray bytes = testsupport::writtenBytes(GetParam(), [&](QDataStream *s) {
        // The count stops at 65535, where plain truncation would give 70000 - 65536 = 4464. The
        // number of values written has to be cut as well: any value beyond the count would be read
        // in place of the marker that follows.
        o.WriteData(0, s);
        *s << qint32(0x5eed);
    });
    MDataObject back(nullptr);
    qint32 after = 0;
    testsupport::readBytes(bytes, GetParam(), [&](QDataStream *in) {
        back.ReadData(0, in);
        *in >> after;
    });
    EXPECT_EQ(back.GetFieldList().size(), 65535);
    EXPECT_EQ(after, 0x5eed);
}

INSTANTIATE_TEST_SUITE_P(Versions, DataObjectStream,
                         ::testing::ValuesIn(testsupport::streamVersions));

TEST(DataObjectXml, TreeAndBack)
{
    MDataObject o(nullptr);
    samples::fillRecord(o);
    QDomElement e = testsupport::writtenXml(QStringLiteral("DataObject"),
                                            [&](QDomElement *el) { o.WriteXml(el); });
    EXPECT_TRUE(testsupport::sameTree(QString::fromUtf8(samples::recordXml), e));

    MDataObject back(nullptr);
    back.ReadXml(&e);
    EXPECT_EQ(back.objId, QVariant(qlonglong(9000000000LL)));
    ASSERT_EQ(back.GetFieldList().size(), 5);
    // The type is checked on the next line too, because a text "12" could compare equal to the
    // number.
    EXPECT_EQ(back.FieldAt(0).value, QVariant(12));
    EXPECT_EQ(back.FieldAt(0).value.userType(), int(QMetaType::Int));
    EXPECT_EQ(back.FieldAt(3).value, QVariant(QString())) << "invalid comes back as empty text";
    EXPECT_EQ(back.FieldAt(3).value.userType(), int(QMetaType::QString));
    EXPECT_EQ(back.FieldAt(4).value, QVariant(true));
}

TEST(DataObjectXml, ReadsOnlyFieldValueChildrenAndKeepsMalformedTypesAsText)
{
    QDomElement e = testsupport::parseElement(QStringLiteral(
        R"(<DataObject objId="7"><FieldValue Value="1" Type="2"/><Note Value="x"/>
           <FieldValue Value="2" Type="two"/></DataObject>)"));
    MDataObject o(nullptr);
    o.ReadXml(&e);
    // The Note element is skipped although it has a Value attribute, so two of the three children
    // are read.
    ASSERT_EQ(o.GetFieldList().size(), 2);
    // The id has no type beside it here and stays text. The value whose Type is "two" is also kept
    // as text, not dropped.
    EXPECT_EQ(o.objId, QVariant(QStringLiteral("7")));
    EXPECT_EQ(o.FieldAt(1).value, QVariant(QStringLiteral("2")));
    // A null element or stream must make each of the four calls return without touching the
    // record, so its two values remain.
    o.ReadXml(nullptr);
    o.WriteXml(nullptr);
    o.ReadData(0, nullptr);
    o.WriteData(0, nullptr);
    EXPECT_EQ(o.GetFieldList().size(), 2);
}
