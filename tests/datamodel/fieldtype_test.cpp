/*
 * Checks how a data field's value and type description behave: copying, enumeration handling, and
 * the binary and XML forms they are stored in. The enumeration is one flat string list in which
 * values and descriptions alternate, so entry i sits at positions 2i and 2i+1; lookup, removal and
 * the stream's string count all depend on that pairing. The storage tests fill a sample field,
 * compare what it writes with an encoding spelled out by hand, then read that output into a second
 * object. The stream tests run once for each version in streamVersions.
 */
#include "support/datamodelsamples.h"
#include "support/xmlcompare.h"
#include "support/xmlforms.h"

#include <QDomDocument>
#include <gtest/gtest.h>

using testsupport::StreamBytes;

TEST(FieldValue, ConstructionCopyAndAssignment)
{
    // A value built from a variant alone has an invalid second value and does not count as
    // changed.
    const MDataFieldValue five(QVariant(5));
    EXPECT_EQ(five.value, QVariant(5));
    EXPECT_FALSE(five.secondValue.isValid());
    EXPECT_FALSE(five.changed);

    MDataFieldValue marked(QVariant(1));
    marked.secondValue = QVariant(2);
    marked.changed = true;
    // Assignment to an existing object and copy construction are separate paths, and both must
    // carry the changed flag along with the values.
    MDataFieldValue fresh;
    fresh = marked;
    EXPECT_EQ(fresh.value, QVariant(1));
    EXPECT_EQ(fresh.secondValue, QVariant(2));
    EXPECT_TRUE(fresh.changed);
    const MDataFieldValue copy(marked);
    EXPECT_TRUE(copy.changed);
}

class FieldTypeEnum : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.AddEnum(QStringLiteral("1"), QStringLiteral("on"));
        f.AddEnum(QStringLiteral("0"), QStringLiteral("off"));
    }
    MDataFieldType f;
};

TEST_F(FieldTypeEnum, LookupByIndexAndValue)
{
    EXPECT_EQ(f.EnumNum(), 2);
    QString value = QStringLiteral("keep"), desc = QStringLiteral("keep");
    ASSERT_TRUE(f.GetEnum(value, desc, 1));
    EXPECT_EQ(value, QStringLiteral("0"));
    EXPECT_EQ(desc, QStringLiteral("off"));
    // With two entries, 2 is the first index past the end and -1 lies before the start. A failed
    // lookup must leave both output strings as the caller set them.
    for (int outside : {2, -1}) {
        QString v = QStringLiteral("keep"), d = QStringLiteral("keep");
        EXPECT_FALSE(f.GetEnum(v, d, outside));
        EXPECT_EQ(v, QStringLiteral("keep"));
        EXPECT_EQ(d, QStringLiteral("keep"));
    }
    EXPECT_EQ(f.GetEnumDescByValue(QStringLiteral("0")), QStringLiteral("off"));
    EXPECT_TRUE(f.GetEnumDescByValue(QStringLiteral("on")).isNull())
        << "descriptions are not values";
}

TEST_F(FieldTypeEnum, AddIgnoresEmptyValuesAndAllowsEmptyDescriptions)
{
    // An entry without a value is dropped whole, so the count stays at 2. A missing description is
    // accepted, since entries are looked up by value.
    f.AddEnum(QString(), QStringLiteral("nothing"));
    EXPECT_EQ(f.EnumNum(), 2);
    f.AddEnum(QStringLiteral("2"), QString());
    EXPECT_EQ(f.EnumNum(), 3);
}

TEST(FieldTypeEnumRemoval, MatchesValuesOnlyAndTheFirstDuplicate)
{
    MDataFieldType f;
    // The first description equals a later value, so the flat list is 1, 0, 0, zero, 0, again. A
    // search that did not step by two would match the description at index 1 instead of the value
    // at index 2.
    f.AddEnum(QStringLiteral("1"), QStringLiteral("0"));
    f.AddEnum(QStringLiteral("0"), QStringLiteral("zero"));
    f.AddEnum(QStringLiteral("0"), QStringLiteral("again"));
    EXPECT_EQ(f.GetEnumDescByValue(QStringLiteral("0")), QStringLiteral("zero"));
    // One call removes one pair, here indexes 2 and 3, and leaves the later duplicate in place.
    f.RemoveEnum(QStringLiteral("0"));
    EXPECT_EQ(f.enumList, (QVector<QString>{QStringLiteral("1"), QStringLiteral("0"),
                                            QStringLiteral("0"), QStringLiteral("again")}));
    f.RemoveEnum(QStringLiteral("missing"));
    EXPECT_EQ(f.EnumNum(), 2);
}

TEST(FieldTypeCopy, CopiesEveryMemberAndIgnoresNull)
{
    MDataFieldType source;
    samples::fillModeField(source);
    MDataFieldType target;
    source.CopyTo(&target);
    source.CopyTo(nullptr);
    EXPECT_EQ(target.name, source.name);
    EXPECT_EQ(target.alias, source.alias);
    EXPECT_EQ(target.typeId, source.typeId);
    EXPECT_EQ(target.enumList, source.enumList);
    EXPECT_EQ(target.isKey, source.isKey);
    EXPECT_EQ(target.size, source.size);
    EXPECT_EQ(target.valueTypeId, source.valueTypeId);
}

class FieldTypeStream : public ::testing::TestWithParam<int>
{
protected:
    // Writes `f` at the test's stream version and reads the record into `back`.
    void roundTrip(MDataFieldType &f, MDataFieldType &back)
    {
        const QByteArray bytes =
            testsupport::writtenBytes(GetParam(), [&](QDataStream *s) { f.WriteData(0, s); });
        testsupport::readBytes(bytes, GetParam(), [&](QDataStream *in) { back.ReadData(0, in); });
    }
};

TEST_P(FieldTypeStream, WritesTheRecordByteForByteAndReadsItBack)
{
    MDataFieldType f;
    samples::fillModeField(f);
    StreamBytes expected(GetParam());
    samples::modeFieldBytes(expected);
    const QByteArray bytes =
        testsupport::writtenBytes(GetParam(), [&](QDataStream *s) { f.WriteData(0, s); });
    // The hand-written bytes catch a format change made alike in writer and reader, which a round
    // trip alone would let pass.
    EXPECT_EQ(testsupport::hex(bytes), testsupport::hex(expected.bytes()));

    MDataFieldType back;
    // Reading must replace the enumeration, not append to it; otherwise this entry would still be
    // in the list compared at the end.
    back.AddEnum(QStringLiteral("stale"), QStringLiteral("entry"));
    bool atEnd = false;
    testsupport::readBytes(
        bytes, GetParam(), [&](QDataStream *in) { back.ReadData(0, in); }, &atEnd);
    EXPECT_TRUE(atEnd);
    EXPECT_TRUE(back.isKey);
    EXPECT_EQ(back.valueTypeId, 3);
    EXPECT_EQ(back.name, QStringLiteral("Mode"));
    EXPECT_EQ(back.alias, QStringLiteral("Betriebsart"));
    EXPECT_EQ(back.defaultValue, QStringLiteral("0"));
    // The stream tells a null string from an empty one, so the null peer table name has to come
    // back null.
    EXPECT_TRUE(back.peerTableName.isNull());
    EXPECT_EQ(back.typeName, QStringLiteral("Enum"));
    EXPECT_EQ(back.typeId, QVariant(7));
    EXPECT_EQ(back.size, 4);
    EXPECT_EQ(back.enumList, f.enumList);
}

TEST_P(FieldTypeStream, NarrowFieldsAreCutTo16BitsAndSignExtended)
{
    MDataFieldType f;
    // 70000 does not fit in 16 bits: the low half is 70000 - 65536 = 4464. The size of -1 travels
    // as 0xffff and must be read as signed to become -1 again.
    f.valueTypeId = 70000;
    f.size = -1;
    MDataFieldType back;
    roundTrip(f, back);
    EXPECT_EQ(back.valueTypeId, 4464);
    EXPECT_EQ(back.size, -1);
}

TEST_P(FieldTypeStream, EmptyEnumValuesSurviveTheStream)
{
    MDataFieldType f;
    // The list is set directly because AddEnum would refuse the empty value.
    f.enumList = {QString(), QStringLiteral("blank")};
    MDataFieldType back;
    roundTrip(f, back);
    EXPECT_EQ(back.EnumNum(), 1);
    EXPECT_EQ(back.GetEnumDescByValue(QString()), QStringLiteral("blank"));
}

TEST_P(FieldTypeStream, OddStringCountKeepsWholePairsOnly)
{
    StreamBytes b(GetParam());
    // A hand-built record: key flag, value type, five null strings, then an invalid type id and a
    // size of 0.
    b.i8(0).i16(0);
    for (int i = 0; i < 5; ++i)
        b.nullStr();
    // The count of 3 is in strings, not entries. The third string is a value with no description,
    // so it is dropped and two strings, one entry, remain.
    b.varInvalid()
        .i16(0)
        .i16(3)
        .str(QStringLiteral("1"))
        .str(QStringLiteral("on"))
        .str(QStringLiteral("2"));
    MDataFieldType back;
    testsupport::readBytes(b.bytes(), GetParam(), [&](QDataStream *in) { back.ReadData(0, in); });
    EXPECT_EQ(back.EnumNum(), 1);
    EXPECT_EQ(back.enumList.size(), 2);
    EXPECT_TRUE(back.GetEnumDescByValue(QStringLiteral("2")).isNull());
}

TEST_P(FieldTypeStream, OversizedEnumerationIsClampedToWholeEntriesThatTheCountAnnounces)
{
    MDataFieldType f;
    // 16400 entries make 32800 strings, more than the 32767 a signed 16-bit count can hold. The
    // largest even number below that limit is 32766, which gives 16383 whole entries.
    for (int i = 0; i < 16400; ++i)
        f.AddEnum(QString::number(i), QString());
    f.size = 77;
    const QByteArray bytes = testsupport::writtenBytes(GetParam(), [&](QDataStream *s) {
        f.WriteData(0, s);
        *s << qint32(0x5eed);
    });
    MDataFieldType back;
    // If the announced count and the strings actually written disagreed, the reader would stop at
    // the wrong byte and this number would come out wrong.
    qint32 after = 0;
    testsupport::readBytes(bytes, GetParam(), [&](QDataStream *in) {
        back.ReadData(0, in);
        *in >> after;
    });
    EXPECT_EQ(back.EnumNum(), 16383);
    EXPECT_EQ(after, 0x5eed) << "what follows the record stays readable";
}

INSTANTIATE_TEST_SUITE_P(Versions, FieldTypeStream,
                         ::testing::ValuesIn(testsupport::streamVersions));

TEST(FieldTypeXml, WritesAttributesAndEnumListAndReadsThemBack)
{
    MDataFieldType f;
    samples::fillModeField(f);
    QDomElement e = testsupport::writtenXml(QStringLiteral("DataFieldType"),
                                            [&](QDomElement *el) { f.WriteXml(el); });
    EXPECT_TRUE(testsupport::sameTree(QString::fromUtf8(samples::modeFieldXml), e));

    MDataFieldType back;
    back.ReadXml(&e);
    EXPECT_EQ(back.name, f.name);
    EXPECT_EQ(back.typeId, QVariant(7));
    // Checked apart from the value, because comparing variants can convert between types in Qt 5,
    // where the text 7 would equal the number 7.
    EXPECT_EQ(back.typeId.userType(), int(QMetaType::Int));
    EXPECT_TRUE(back.isKey);
    EXPECT_EQ(back.enumList, f.enumList);
    // An XML attribute cannot tell null from empty, so this asks for less than the stream test
    // does.
    EXPECT_TRUE(back.peerTableName.isEmpty());
}

TEST(FieldTypeXml, KeepsTheGivenTagAndWritesAnEmptyEnumList)
{
    MDataFieldType f;
    QDomElement e =
        testsupport::writtenXml(QStringLiteral("Other"), [&](QDomElement *el) { f.WriteXml(el); });
    EXPECT_TRUE(testsupport::sameTree(
        QStringLiteral(R"(<Other Key="0" Name="" Alias="" DefaultValue="" PeerTableName=""
            TypeName="" TypeID="" TypeIDType="0" ValueTypeID="0" Size="0"><EnumList/></Other>)"),
        e));
}

TEST(FieldTypeXml, ReadingIsLenientAboutMissingAndForeignContent)
{
    struct Case
    {
        const char *xml;
        int enums;
        int valueTypeId;
    };
    // XML numbers are not cut to 16 bits, and text that is no number gives 0. Among the children
    // of EnumList, foreign tags and loose text are skipped, while an Enum lacking Value or Desc
    // still counts, hence 2. Two EnumList elements are not merged, hence 1.
    const Case cases[] = {
        {R"(<F ValueTypeID="70000"/>)", 0, 70000},
        {R"(<F ValueTypeID="x1"><EnumList><Item Value="a" Desc="A"/><Enum Desc="no value"/>
            text<Enum Value="b"/></EnumList></F>)",
         2, 0},
        {R"(<F><Other/><EnumList><Enum Value="a"/></EnumList><EnumList><Enum Value="b"/></EnumList></F>)",
         1, 0},
    };
    for (const Case &c : cases) {
        QDomElement e = testsupport::parseElement(QString::fromUtf8(c.xml));
        MDataFieldType f;
        // The field starts out filled, so attributes and lists absent from the XML must reset what
        // was there before.
        samples::fillModeField(f);
        f.ReadXml(&e);
        EXPECT_EQ(f.EnumNum(), c.enums) << c.xml;
        EXPECT_EQ(f.valueTypeId, c.valueTypeId) << c.xml;
        EXPECT_FALSE(f.isKey) << c.xml;
        EXPECT_TRUE(f.name.isEmpty()) << c.xml;
        EXPECT_EQ(f.typeId, QVariant(QString())) << "an absent type leaves a string variant";
    }
}

TEST(FieldTypeNullArguments, ChangeNothing)
{
    MDataFieldType f;
    samples::fillModeField(f);
    f.ReadData(0, nullptr);
    f.WriteData(0, nullptr);
    f.ReadXml(nullptr);
    f.WriteXml(nullptr);
    // ReplaceString leaves the name alone even when the searched text matches it exactly.
    f.ReplaceString(QStringLiteral("Mode"), QStringLiteral("X"));
    EXPECT_EQ(f.name, QStringLiteral("Mode"));
    EXPECT_EQ(f.EnumNum(), 2);
}
