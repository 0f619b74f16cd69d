// Time and value axes: defaults, copies, and both persistence forms field by field.
#include "curve/mfloataxis.h"
#include "curve/mtimeaxis.h"
#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"
#include "persisttest.h"
#include "support/streambytes.h"
#include "support/xmlcompare.h"
#include "support/xmlforms.h"

#include <gtest/gtest.h>

using curvetest::readStream;
using curvetest::sameAttributes;
using curvetest::streamOf;
using curvetest::xmlOf;
using testsupport::StreamBytes;

namespace {

// Checks that time and value axes start with known defaults, copy without sharing data, and
// survive both the binary stream and the XML form. The fixtures fill an axis with distinct values,
// and the shared helpers give the expected base part, which comes before the fields of the derived
// axis in the stream. Stream tests compare the written bytes with a hand-built sequence and then
// read that same sequence into a fresh axis. The two forms differ in precision: the stream narrows
// some integers, while XML keeps them whole. Later tests feed empty, damaged and null input and
// check what each axis is left with.
const QString family = QStringLiteral("Sans Serif");
// The second item is the point size. It matches the 12 an axis starts with, so a test that
// compares against this text must leave the size alone.
const QString fontText = QStringLiteral("Sans Serif,12,-1,5,50,0,0,0,0,0");

QDateTime at(int day, int h, int m, int s)
{
    return QDateTime(QDate(2024, 3, day), QTime(h, m, s));
}

// Sets only the font family and leaves the point size at its default, which fontText depends on.
// The two axis kinds pass different gap numbers, 300 and -1, neither of which fits in an unsigned
// byte.
void setBase(MBaseAxis &a, int gapNum)
{
    a.font.setFamily(family);
    a.gapNum = gapNum;
    a.color = QColor(0x11, 0x22, 0x33);
    a.unitName = QStringLiteral("m3/h");
}

// Appends the base fields in stream order: gap number, color, unit name, font. The caller passes
// the gap number already cut to one byte, for example 44 for 300. Returning b lets the caller
// chain the fields of the derived axis.
StreamBytes &baseBytes(StreamBytes &b, int gapNumByte)
{
    return b.i8(gapNumByte)
        .str(QStringLiteral("#112233"))
        .str(QStringLiteral("m3/h"))
        .str(fontText);
}

// Takes the gap number as text because XML stores it in full, so 300 is expected as "300" and not
// as the 44 of the stream.
const QMap<QString, QString> baseAttrs(const QString &gapNum)
{
    return {{QStringLiteral("GapNum"), gapNum},
            {QStringLiteral("Color"), QStringLiteral("#112233")},
            {QStringLiteral("UnitName"), QStringLiteral("m3/h")},
            {QStringLiteral("Font"), fontText}};
}

// A time axis whose fields all differ, with one null time.
struct TimeAxisFixture : ::testing::Test
{
    // Leaves maxTimeNow unset, which makes it the null time. 300 exceeds one byte and 40000
    // exceeds a signed 16-bit value, so both show the narrowing in the stream. maxTime is earlier
    // than minTime, so the tests also show that the axis stores the times as given, without
    // sorting them.
    TimeAxisFixture()
    {
        setBase(axis, 300);
        axis.realTimeMode = true;
        axis.relativeTimeMode = false;
        axis.maxInterval = 40000;
        axis.maxTime = at(1, 8, 0, 0);
        axis.minTime = at(2, 23, 59, 59);
        axis.minTimeNow = at(1, 7, 30, 0);
    }
    MTimeAxis axis{nullptr};
};

// A value axis whose flags, colors and values all differ, with a one-field data type.
struct FloatAxisFixture : ::testing::Test
{
    // The four lines carry the values 1.5 to 4.5 and the blues 1 to 4, so a swapped pair shows up.
    // minAdaptive and scaleAdaptive keep their false default and are expected as 0 in both forms.
    // The data type starts without fields; tests that need one call addField.
    FloatAxisFixture()
    {
        setBase(axis, -1);
        axis.bbl = {1.5, QColor(0, 0, 1), true};
        axis.bl = {2.5, QColor(0, 0, 2), false};
        axis.ttl = {3.5, QColor(0, 0, 3), false};
        axis.tl = {4.5, QColor(0, 0, 4), true};
        axis.maxAdaptive = true;
        axis.scaleAutoWholeNumber = true;
        axis.maxScale = 5.5;
        axis.maxValue = 6.5;
        axis.minScale = 7.5;
        // 0.1 has no exact binary form, so reading back an equal value needs the full precision of
        // a double.
        axis.minValue = 0.1;
        // Must be a reference: the assignments below have to land in the data set the axis owns,
        // not in a copy.
        MDataType &t = axis.dataSet->DataType();
        t.typeId = 7;
        t.typeName = QStringLiteral("Flow");
        t.typeAlias = QStringLiteral("F");
        t.objSize = 3;
    }
    // Hands a heap-allocated field to the axis's data type. Nothing here keeps or deletes the
    // pointer afterwards.
    void addField(const QString &name)
    {
        auto *f = new MDataFieldType;
        f->name = name;
        axis.dataSet->DataType().AddField(f);
    }
    MFloatAxis axis{nullptr};
};

} // namespace

TEST(Axis, DefaultsAndInit)
{
    MTimeAxis t(nullptr);
    EXPECT_TRUE(t.IsTimeType());
    EXPECT_EQ(t.font.pointSize(), 12);
    EXPECT_EQ(t.color, QColor(Qt::red));
    EXPECT_EQ(t.unitName, QStringLiteral("defaultunit"));
    EXPECT_EQ(t.gapNum, 10);
    EXPECT_TRUE(t.maxTime.isNull());
    EXPECT_EQ(t.maxInterval, 5);
    EXPECT_TRUE(t.relativeTimeMode);
    EXPECT_FALSE(t.realTimeMode);
    EXPECT_EQ(t.TagName(), QStringLiteral("TimeAxis"));

    t.font.setFamily(family);
    t.font.setPointSize(30);
    // The getters return references, so these assignments change the axis itself and give Init
    // something to reset.
    t.GetGapNum() = 3;
    t.GetUnitName() = QStringLiteral("s");
    // For a time axis Init also resets the base settings: the size goes from 30 back to 12 and the
    // gap number from 3 to 10. The font family is the exception and stays as set.
    t.Init();
    EXPECT_EQ(t.font.family(), family);
    EXPECT_EQ(t.font.pointSize(), 12);
    EXPECT_EQ(t.gapNum, 10);
    EXPECT_EQ(t.unitName, QStringLiteral("defaultunit"));

    MFloatAxis f(nullptr);
    EXPECT_FALSE(f.IsTimeType());
    EXPECT_EQ(f.ttl.value, 100.0);
    EXPECT_EQ(f.tl.value, 100.0);
    EXPECT_EQ(f.bl.value, 0.0);
    EXPECT_EQ(f.bbl.color, QColor(Qt::red));
    EXPECT_FALSE(f.tl.enabled);
    EXPECT_EQ(f.maxScale, 100.0);
    // On a fresh axis the refresh reports success and leaves the default scale of 100 in place.
    EXPECT_TRUE(f.RefreshMinMaxValue());
    EXPECT_EQ(f.maxScale, 100.0);
}

TEST_F(FloatAxisFixture, InitResetsOnlyTheValueAxisSettings)
{
    // Remembers the pointer, so the test can tell a data set that was kept from one that was
    // replaced by an equal one.
    MDataSet *set = axis.dataSet;
    axis.Init();
    // Unlike MTimeAxis::Init, which puts the gap number back to 10, this Init leaves the base
    // settings as they are.
    EXPECT_EQ(axis.gapNum, -1);
    EXPECT_EQ(axis.unitName, QStringLiteral("m3/h"));
    EXPECT_EQ(axis.font.family(), family);
    EXPECT_EQ(axis.dataSet, set);
    EXPECT_EQ(set->DataType().typeName, QStringLiteral("Flow"));
    // These had been 4.5, enabled, blue, adaptive and 0.1 in the fixture, so each check proves a
    // real reset.
    EXPECT_EQ(axis.tl.value, 100.0);
    EXPECT_FALSE(axis.tl.enabled);
    EXPECT_EQ(axis.bbl.color, QColor(Qt::red));
    EXPECT_FALSE(axis.maxAdaptive);
    EXPECT_EQ(axis.minValue, 0.0);
}

TEST_F(TimeAxisFixture, StreamFieldsInOrderWithNarrowWidths)
{
    for (int version : testsupport::streamVersions) {
        StreamBytes b(version);
        // 300 is 256 + 44, so its low byte is 44. The times follow in the order maxTime,
        // maxTimeNow, minTime, minTimeNow, and the null maxTimeNow is written as a null string,
        // not left out, so the later times keep their place.
        const QByteArray expected = baseBytes(b, 44)
                                        .i8(1)
                                        .i8(0)
                                        .i16(40000)
                                        .str(QStringLiteral("2024-03-01T08:00:00"))
                                        .nullStr()
                                        .str(QStringLiteral("2024-03-02T23:59:59"))
                                        .str(QStringLiteral("2024-03-01T07:30:00"))
                                        .bytes();
        // Compared as hex so that a mismatch can be read byte by byte in the failure output.
        EXPECT_EQ(testsupport::hex(streamOf(axis, version)), testsupport::hex(expected));

        MTimeAxis back(nullptr);
        // Reads the hand-built bytes, not the writer's output, so an error made alike in reader
        // and writer can't cancel out.
        readStream(back, expected, version);
        EXPECT_EQ(back.gapNum, 44);
        EXPECT_EQ(back.font.family(), family);
        EXPECT_EQ(back.font.pointSize(), 12);
        EXPECT_EQ(back.unitName, QStringLiteral("m3/h"));
        EXPECT_TRUE(back.realTimeMode);
        EXPECT_FALSE(back.relativeTimeMode);
        // The 16 bits are read back as signed: 40000 - 65536 = -25536. Values above 32767
        // therefore don't survive the stream.
        EXPECT_EQ(back.maxInterval, -25536);
        EXPECT_EQ(back.maxTime, axis.maxTime);
        EXPECT_TRUE(back.maxTimeNow.isNull());
        EXPECT_EQ(back.minTime, axis.minTime);
        EXPECT_EQ(back.minTimeNow, axis.minTimeNow);
    }
}

TEST_F(TimeAxisFixture, XmlAttributesAndReadBack)
{
    QDomElement e = xmlOf(axis);
    EXPECT_EQ(e.tagName(), QStringLiteral("TimeAxis"));
    QMap<QString, QString> attrs = baseAttrs(QStringLiteral("300"));
    // The null time gives an attribute with empty text. MaxInterval keeps its full 40000, which
    // the stream can't do.
    attrs.insert({{QStringLiteral("RealTimeMode"), QStringLiteral("1")},
                  {QStringLiteral("RelativeTimeMode"), QStringLiteral("0")},
                  {QStringLiteral("MaxInterval"), QStringLiteral("40000")},
                  {QStringLiteral("MaxTime"), QStringLiteral("2024-03-01T08:00:00")},
                  {QStringLiteral("MaxTimeNow"), QString()},
                  {QStringLiteral("MinTime"), QStringLiteral("2024-03-02T23:59:59")},
                  {QStringLiteral("MinTimeNow"), QStringLiteral("2024-03-01T07:30:00")}});
    EXPECT_TRUE(sameAttributes(e, attrs));

    MTimeAxis back(nullptr);
    // Starts from a valid time, so the null check below passes only if the empty attribute really
    // overwrites the field.
    back.maxTimeNow = at(5, 1, 1, 1);
    back.ReadXml(&e);
    EXPECT_EQ(back.gapNum, 300);
    EXPECT_EQ(back.maxInterval, 40000);
    EXPECT_TRUE(back.realTimeMode);
    EXPECT_FALSE(back.relativeTimeMode);
    EXPECT_EQ(back.maxTime, axis.maxTime);
    EXPECT_TRUE(back.maxTimeNow.isNull());
    EXPECT_EQ(back.minTimeNow, axis.minTimeNow);
    // Writes the axis that was just read, to show that the font text survives a full round trip
    // unchanged.
    QDomElement again =
        testsupport::writtenXml(back.TagName(), [&](QDomElement *w) { back.WriteXml(w); });
    EXPECT_EQ(again.attribute(QStringLiteral("Font")), fontText);
}

TEST(Axis, GapNumKeepsItsLowEightBitsZeroExtended)
{
    // Each pair holds the value written and the value read back. Only the low byte is stored and
    // it is read as unsigned: 300 gives 44, -1 is stored as 0xff and gives 255, and values from 0
    // to 255 come back as they were.
    for (const auto &row : {std::pair<int, int>{300, 44}, {-1, 255}, {255, 255}, {0, 0}}) {
        MTimeAxis a(nullptr);
        a.gapNum = row.first;
        MTimeAxis back(nullptr);
        readStream(back, streamOf(a, QDataStream::Qt_4_8), QDataStream::Qt_4_8);
        EXPECT_EQ(back.gapNum, row.second) << row.first;
    }
}

TEST_F(FloatAxisFixture, StreamRunsEnabledFlagsTlFirstButColorsAndValuesTtlFirst)
{
    for (int version : testsupport::streamVersions) {
        StreamBytes b(version);
        // The enabled flags run bbl, bl, tl, ttl, while colors and values run bbl, bl, ttl, tl. A
        // loop over the four lines in a single order would break the format. Here ttl is off and
        // tl is on, so the flags read 1, 0, 1, 0. The data type comes last, and without fields
        // nothing follows its closing zero.
        const QByteArray expected = baseBytes(b, 0xff)
                                        .i8(1) // bbl
                                        .i8(0) // bl
                                        .i8(1) // tl
                                        .i8(0) // ttl
                                        .i8(1) // maxAdaptive
                                        .i8(0)
                                        .i8(0)
                                        .i8(1) // scaleAutoWholeNumber
                                        .str(QStringLiteral("#000001"))
                                        .str(QStringLiteral("#000002"))
                                        .str(QStringLiteral("#000003"))
                                        .str(QStringLiteral("#000004"))
                                        .f64(1.5)
                                        .f64(2.5)
                                        .f64(3.5)
                                        .f64(4.5)
                                        .f64(5.5) // maxScale
                                        .f64(6.5) // maxValue
                                        .f64(7.5) // minScale
                                        .f64(0.1) // minValue
                                        .varInt(7)
                                        .str(QStringLiteral("Flow"))
                                        .str(QStringLiteral("F"))
                                        .i16(3)
                                        .i16(0)
                                        .bytes();
        EXPECT_EQ(testsupport::hex(streamOf(axis, version)), testsupport::hex(expected));

        MFloatAxis back(nullptr);
        readStream(back, expected, version);
        // The stored byte 0xff is read unsigned, so the -1 of the fixture comes back as 255.
        EXPECT_EQ(back.gapNum, 255);
        EXPECT_TRUE(back.bbl.enabled);
        // tl and ttl hold opposite flags and different colors and values, so these checks fail if
        // the reader uses one order throughout.
        EXPECT_TRUE(back.tl.enabled);
        EXPECT_FALSE(back.ttl.enabled);
        EXPECT_TRUE(back.scaleAutoWholeNumber);
        EXPECT_EQ(back.ttl.color, QColor(0, 0, 3));
        EXPECT_EQ(back.tl.color, QColor(0, 0, 4));
        EXPECT_EQ(back.ttl.value, 3.5);
        EXPECT_EQ(back.tl.value, 4.5);
        EXPECT_EQ(back.minScale, 7.5);
        EXPECT_EQ(back.minValue, 0.1);
        EXPECT_EQ(back.dataSet->DataType().typeName, QStringLiteral("Flow"));
        EXPECT_EQ(back.dataSet->DataType().objSize, 3);
    }
}

TEST_F(FloatAxisFixture, StreamCarriesTheFieldDefinitions)
{
    addField(QStringLiteral("level"));
    addField(QStringLiteral("temp"));
    MFloatAxis back(nullptr);
    // Both fields must arrive in the order they were added, so index 1 is "temp".
    readStream(back, streamOf(axis, QDataStream::Qt_4_8), QDataStream::Qt_4_8);
    ASSERT_EQ(back.dataSet->DataType().FieldNum(), 2);
    EXPECT_EQ(back.dataSet->DataType().FieldAt(1)->name, QStringLiteral("temp"));
}

TEST_F(FloatAxisFixture, XmlAttributesThenADataTypeChild)
{
    addField(QStringLiteral("level"));
    QDomElement e = xmlOf(axis);
    EXPECT_EQ(e.tagName(), QStringLiteral("FloatAxis"));
    // The gap number stays -1 in XML, where the stream would turn it into 255.
    QMap<QString, QString> texts = baseAttrs(QStringLiteral("-1"));
    texts.insert({{QStringLiteral("BBLEnabled"), QStringLiteral("1")},
                  {QStringLiteral("BLEnabled"), QStringLiteral("0")},
                  {QStringLiteral("TTLEnabled"), QStringLiteral("0")},
                  {QStringLiteral("TLEnabled"), QStringLiteral("1")},
                  {QStringLiteral("MaxAdaptive"), QStringLiteral("1")},
                  {QStringLiteral("MinAdaptive"), QStringLiteral("0")},
                  {QStringLiteral("ScaleAdaptive"), QStringLiteral("0")},
                  {QStringLiteral("ScaleAutoWholeNumber"), QStringLiteral("1")},
                  {QStringLiteral("BBLColor"), QStringLiteral("#000001")},
                  {QStringLiteral("BLColor"), QStringLiteral("#000002")},
                  {QStringLiteral("TTLColor"), QStringLiteral("#000003")},
                  {QStringLiteral("TLColor"), QStringLiteral("#000004")}});
    // Kept as doubles, apart from the exact texts, so the test doesn't depend on how a number such
    // as 0.1 is spelled.
    const QMap<QString, double> numbers{
        {QStringLiteral("BBL"), 1.5},      {QStringLiteral("BL"), 2.5},
        {QStringLiteral("TTL"), 3.5},      {QStringLiteral("TL"), 4.5},
        {QStringLiteral("MaxScale"), 5.5}, {QStringLiteral("MaxValue"), 6.5},
        {QStringLiteral("MinScale"), 7.5}, {QStringLiteral("MinValue"), 0.1}};
    EXPECT_TRUE(sameAttributes(e, texts, numbers));
    const QDomElement child = e.firstChildElement();
    EXPECT_EQ(child.tagName(), QStringLiteral("DataType"));
    EXPECT_EQ(child.attribute(QStringLiteral("TypeName")), QStringLiteral("Flow"));
    EXPECT_EQ(child.elementsByTagName(QStringLiteral("DataFieldType")).count(), 1);
    // The data type is the sole child: no node of any kind follows it.
    EXPECT_TRUE(child.nextSibling().isNull());

    MFloatAxis back(nullptr);
    back.ReadXml(&e);
    EXPECT_EQ(back.gapNum, -1);
    EXPECT_TRUE(back.tl.enabled);
    EXPECT_FALSE(back.ttl.enabled);
    EXPECT_EQ(back.bl.color, QColor(0, 0, 2));
    EXPECT_EQ(back.tl.value, 4.5);
    EXPECT_EQ(back.minValue, 0.1);
    EXPECT_EQ(back.maxValue, 6.5);
    // typeId isn't a plain integer, so it is converted before the comparison with 7.
    EXPECT_EQ(back.dataSet->DataType().typeId.toInt(), 7);
    ASSERT_EQ(back.dataSet->DataType().FieldNum(), 1);
    EXPECT_EQ(back.dataSet->DataType().FieldAt(0)->name, QStringLiteral("level"));
}

TEST_F(FloatAxisFixture, WritingTwiceAddsASecondDataTypeAndReadingTakesTheFirst)
{
    // xmlOf has already written the axis once. The second WriteXml on the same element appends
    // another DataType child instead of replacing the first. Use a new element for each write,
    // since the reader takes the first child and so would return the older "Flow" instead of
    // "Second".
    QDomElement e = xmlOf(axis);
    axis.dataSet->DataType().typeName = QStringLiteral("Second");
    axis.WriteXml(&e);
    EXPECT_EQ(e.elementsByTagName(QStringLiteral("DataType")).count(), 2);
    MFloatAxis back(nullptr);
    back.ReadXml(&e);
    EXPECT_EQ(back.dataSet->DataType().typeName, QStringLiteral("Flow"));
}

TEST_F(FloatAxisFixture, EmptyElementAssignsEveryAttributeAndKeepsTheDataType)
{
    // Neither attribute value can be used: 'true' isn't read as a set flag and 'big' isn't a
    // number, so they give false and 0. The processing instruction carries the name DataType but
    // isn't an element, so it doesn't count as the child.
    QDomElement e = testsupport::parseElement(
        QStringLiteral("<FloatAxis MaxAdaptive='true' MaxScale='big'><?DataType x?></FloatAxis>"));
    // Reads into the filled fixture, not a fresh axis. A missing attribute must overwrite its
    // field with zero, false, empty or an invalid color, not leave the old value or bring back the
    // default, such as 10 for the gap number.
    axis.ReadXml(&e);
    EXPECT_EQ(axis.gapNum, 0);
    EXPECT_TRUE(axis.unitName.isEmpty());
    EXPECT_FALSE(axis.color.isValid());
    EXPECT_FALSE(axis.maxAdaptive);
    EXPECT_FALSE(axis.bbl.enabled);
    EXPECT_FALSE(axis.tl.enabled);
    EXPECT_FALSE(axis.ttl.color.isValid());
    for (double v : {axis.bbl.value, axis.bl.value, axis.ttl.value, axis.tl.value, axis.maxScale,
                     axis.maxValue, axis.minScale, axis.minValue})
        EXPECT_EQ(v, 0.0);
    // The data type is the exception: without a DataType element the present one is left
    // untouched.
    EXPECT_EQ(axis.dataSet->DataType().typeName, QStringLiteral("Flow"));
}

TEST_F(TimeAxisFixture, EmptyElementNullsTheTimesAndEmptiesTheFontFamily)
{
    // 15 differs from the default of 12, so the last check can tell a size that was kept from one
    // that was reset.
    axis.font.setPointSize(15);
    // 'soon' can't be parsed as a time and gives a null time, just as the missing attributes do.
    QDomElement e = testsupport::parseElement(QStringLiteral("<TimeAxis MaxTime='soon'/>"));
    axis.ReadXml(&e);
    EXPECT_TRUE(axis.maxTime.isNull());
    EXPECT_TRUE(axis.minTimeNow.isNull());
    EXPECT_EQ(axis.maxInterval, 0);
    EXPECT_FALSE(axis.realTimeMode);
    EXPECT_FALSE(axis.relativeTimeMode);
    EXPECT_TRUE(axis.font.family().isEmpty());
    EXPECT_EQ(axis.font.pointSize(), 15);
}

TEST(Axis, FontTextWithAnEmptyFamilyKeepsItsOtherFields)
{
    MTimeAxis a(nullptr);
    a.font.setFamily(family);
    // The family before the first comma is empty, yet the rest of the text still applies: size 13,
    // weight 75, which is bold, and 1 for italic. With no Font attribute at all, the family is
    // emptied too but the size stays.
    QDomElement e =
        testsupport::parseElement(QStringLiteral("<TimeAxis Font=',13,-1,5,75,1,0,0,0,0'/>"));
    a.ReadXml(&e);
    EXPECT_TRUE(a.font.family().isEmpty());
    EXPECT_EQ(a.font.pointSize(), 13);
    EXPECT_TRUE(a.font.bold());
    EXPECT_TRUE(a.font.italic());
}

TEST_F(FloatAxisFixture, CopiesNeverShareTheDataSet)
{
    addField(QStringLiteral("level"));
    // Allocated on the heap so that the copy can be destroyed while the original is still in use.
    auto *copy = new MFloatAxis(axis);
    EXPECT_NE(copy->dataSet, axis.dataSet);
    EXPECT_EQ(copy->tl.value, 4.5);
    EXPECT_EQ(copy->unitName, QStringLiteral("m3/h"));
    ASSERT_EQ(copy->dataSet->DataType().FieldNum(), 1);
    // The field objects must be duplicated too. With shared fields, deleting the copy would leave
    // the original with dangling pointers.
    EXPECT_NE(copy->dataSet->DataType().FieldAt(0), axis.dataSet->DataType().FieldAt(0));
    delete copy;
    EXPECT_EQ(axis.dataSet->DataType().FieldAt(0)->name, QStringLiteral("level"));

    MFloatAxis target(nullptr);
    // Assignment fills the data set the target already has and doesn't replace it, so pointers to
    // that set held elsewhere stay valid.
    MDataSet *ownSet = target.dataSet;
    target = axis;
    EXPECT_EQ(target.dataSet, ownSet);
    EXPECT_EQ(target.dataSet->DataType().typeName, QStringLiteral("Flow"));
    EXPECT_EQ(target.dataSet->DataType().FieldNum(), 1);
    EXPECT_EQ(target.bbl.value, 1.5);

    MFloatAxis &self = axis;
    axis = self;
    // Assigning an axis to itself must not clear the fields before copying them; one field and the
    // scale of 5.5 are still there.
    EXPECT_EQ(axis.dataSet->DataType().FieldNum(), 1);
    EXPECT_EQ(axis.maxScale, 5.5);
}

TEST_F(FloatAxisFixture, TruncatedOrDamagedStreamsLeaveAUsableAxis)
{
    addField(QStringLiteral("level"));
    const QByteArray full = streamOf(axis, QDataStream::Qt_4_8);
    // Tries each cut from zero bytes up to one short of the full stream, so reading stops inside
    // as well as between fields.
    for (int n = 0; n < full.size(); ++n) {
        MFloatAxis back(nullptr);
        readStream(back, full.left(n), QDataStream::Qt_4_8);
        ASSERT_NE(back.dataSet, nullptr);
        // Writing the axis again is the test of usability: it goes through the fields and the data
        // set that the broken read left behind.
        EXPECT_FALSE(streamOf(back, QDataStream::Qt_4_8).isEmpty());
    }
    QByteArray damaged = full;
    // Overwrites every third byte, starting with the first, which spreads the damage over the
    // whole stream while its length stays the same.
    for (int i = 0; i < damaged.size(); i += 3)
        damaged[i] = char(0xff);
    MFloatAxis back(nullptr);
    readStream(back, damaged, QDataStream::Qt_4_8);
    EXPECT_FALSE(streamOf(back, QDataStream::Qt_4_8).isEmpty());
}

TEST(Axis, NullArgumentsChangeNothing)
{
    MFloatAxis f(nullptr);
    MTimeAxis t(nullptr);
    // The casts give both list items the same type, which the braced list needs. The calls then
    // run through the base pointer, so both axis kinds must accept a null stream and a null
    // element.
    for (MBaseAxis *a : {static_cast<MBaseAxis *>(&f), static_cast<MBaseAxis *>(&t)}) {
        a->gapNum = 3;
        a->ReadData(0, nullptr);
        a->WriteData(0, nullptr);
        a->ReadXml(nullptr);
        a->WriteXml(nullptr);
        EXPECT_EQ(a->gapNum, 3);
    }
}
