// Stream and XML forms of decision items and decisions, against encodings written by hand.
#include "decisiontest.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdataset.h"
#include "support/datamodelsamples.h"
#include "support/streambytes.h"
#include "support/xmlcompare.h"
#include "support/xmlforms.h"

#include <QDataStream>
#include <functional>
#include <gtest/gtest.h>

using namespace decisiontest;
using testsupport::StreamBytes;

namespace {

// Pins down the binary and XML encodings of color decision items and whole decisions. Most tests
// fill an object, write it, compare the result with an encoding built by hand, then read it into a
// second object and check the fields. The two forms differ: the stream narrows numbers to fixed
// widths and puts items before the record, while XML keeps full integers and puts the record
// first. Links between items are in neither form; the group flag is, so UpdateGroupItems has to
// run after a read before chains take effect. The stream tests run once for each tested stream
// version, the XML tests once.
const QString level = QStringLiteral("Level");
const QString pressure = QStringLiteral("Pressure");

// Reads all of `bytes` with `read`, which must find them a complete record.
void readFrom(const QByteArray &bytes, int version, const std::function<void(QDataStream *)> &read)
{
    // Starts as false so that bytes left unread, as well as a bad stream status, fail the check.
    bool atEnd = false;
    EXPECT_EQ(testsupport::readBytes(bytes, version, read, &atEnd), QDataStream::Ok);
    EXPECT_TRUE(atEnd);
}

// A field definition with only a name, as the tests below build them.
StreamBytes &namedField(StreamBytes &b, const QString &name)
{
    // QDataStream encodes a null string differently from an empty one, so the unset strings must
    // be written as null here for the byte comparison to match.
    return b.i8(0).i16(0).str(name).nullStr().nullStr().nullStr().nullStr().varInvalid().i16(0).i16(
        0);
}

// The parameter is the QDataStream version, used for writing, reading and the expected bytes
// alike; mixing versions within a test would make the encodings differ.
class Persistence : public ::testing::TestWithParam<int>
{
protected:
    int version() const { return GetParam(); }
};

// A color item with every setting away from its default.
void fillItem(MColorDecisionItem &item)
{
    item.SetLogicOpt(MDecisionItem::OptGreaterEqual);
    // Negative on purpose: the stream keeps 16 bits and gives back 65535, while XML gives back -1.
    item.SetLogicValue(-1);
    item.SetFlash(true);
    item.SetGroupOpt(MDecisionItem::OptOr);
    item.SetIsGroupItem(true);
    MDataFieldType *f = item.GetField();
    f->name = level;
    f->alias = QStringLiteral("Tank level");
    f->defaultValue = QStringLiteral("0");
    f->typeName = QStringLiteral("Int");
    f->typeId = 2;
    f->valueTypeId = 2;
    f->size = 4;
    f->AddEnum(QStringLiteral("0"), QStringLiteral("empty"));
    item.SetColor(QStringLiteral("#ff0000"));
    // Too large for the single byte it has in the stream, where 300 - 256 = 44 remains. XML keeps
    // 300.
    item.SetColorType(300);
}

TEST_P(Persistence, ItemStreamRecord)
{
    MColorDecisionItem item(nullptr, false);
    fillItem(item);
    StreamBytes b(version());
    // The fixed part of an item: operator 3, a flag, the value -1 as 0xffff, two flags of which
    // the flash flag is set, group operator 7 and the group flag. The field definition follows,
    // then the color and its type.
    b.i8(3).i8(0).i16(0xffff).i8(1).i8(0).i8(7).i8(1);
    samples::fieldBytes(b, {false,
                            2,
                            level,
                            QStringLiteral("Tank level"),
                            QStringLiteral("0"),
                            QString(),
                            QStringLiteral("Int"),
                            2,
                            4,
                            {{QStringLiteral("0"), QStringLiteral("empty")}}});
    const QByteArray expected = b.str(QStringLiteral("#ff0000")).i8(44).bytes();
    const QByteArray bytes =
        testsupport::writtenBytes(version(), [&](QDataStream *s) { item.WriteData(0, s); });
    EXPECT_EQ(testsupport::hex(bytes), testsupport::hex(expected));

    MColorDecisionItem back(nullptr, false);
    MColorDecisionItem other(nullptr, false);
    // The link and the name are not in the record, so a read must leave them as set here. The blue
    // set below is in the record's reach and has to give way to red.
    back.SetGroupItem(&other);
    back.SetName(QStringLiteral("kept"));
    back.SetColorValue(Qt::blue);
    readFrom(bytes, version(), [&](QDataStream *s) { back.ReadData(0, s); });
    EXPECT_EQ(back.GetLogicOpt(), MDecisionItem::OptGreaterEqual);
    // The 16 bits come back unsigned, so the sign of -1 is lost.
    EXPECT_EQ(back.GetLogicValue(), 65535);
    EXPECT_TRUE(back.IsFlash());
    EXPECT_FALSE(back.IsHide());
    EXPECT_EQ(back.GetGroupOpt(), MDecisionItem::OptOr);
    EXPECT_TRUE(back.IsGroupItem());
    EXPECT_EQ(back.GetGroupItem(), &other) << "links are not persisted";
    EXPECT_EQ(back.GetName(), QStringLiteral("kept"));
    EXPECT_EQ(back.GetField()->alias, QStringLiteral("Tank level"));
    EXPECT_EQ(back.GetField()->EnumNum(), 1);
    EXPECT_EQ(back.GetColor(), QColor(Qt::red));
    EXPECT_EQ(back.GetColorType(), 44);
}

// Operator bytes with no matching operator are stored as they are, not replaced or rejected. The
// test then falls back to equality with the value 5: Level 5 holds, Level 6 does not.
TEST_P(Persistence, UnknownOperatorFromAStreamTestsEquality)
{
    StreamBytes b(version());
    b.i8(200).i8(0).i16(5).i8(0).i8(0).i8(250).i8(0);
    namedField(b, level).str(QString()).i8(1);
    MColorDecision d;
    MDecisionItem *item = d.NewItem();
    readFrom(b.bytes(), version(), [&](QDataStream *s) { item->ReadData(0, s); });
    // NewItem lists no definition and the name arrives only with the read, so the data type has to
    // be rebuilt to list Level.
    d.RebuildDataSet();
    EXPECT_EQ(int(item->GetLogicOpt()), 200);
    EXPECT_EQ(int(item->GetGroupOpt()), 250);
    setValue(d, level, 5);
    EXPECT_TRUE(item->IsOk());
    setValue(d, level, 6);
    EXPECT_FALSE(item->IsOk());
}

// Two items chained with "&&", a header and a record of two values.
void fillDecision(MColorDecision &d)
{
    // Another value that tells the forms apart: 65535 after a stream round trip, -1 after XML.
    d.SetId(-1);
    d.SetName(QStringLiteral("Tank"));
    MColorDecisionItem *a =
        addItem(d, level, MDecisionItem::OptGreaterEqual, 80, QStringLiteral("#ff0000"));
    addItem(d, pressure, MDecisionItem::OptGreater, 5, QStringLiteral("#00ff00"));
    a->SetIsGroupItem(true);
    // Turns the flag on the first item into a link to the second; writing must store the flag and
    // not the link.
    d.UpdateGroupItems();
    MDataType &type = d.GetData()->DataType();
    type.typeName = QStringLiteral("TankType");
    type.typeAlias = QStringLiteral("Tank");
    type.typeId = 3;
    // Both conditions hold, 85 >= 80 and 6 > 5. The chain therefore selects the second item,
    // green, while the unlinked items select the first, red. The read tests use this to see
    // whether links exist.
    setValue(d, level, 85);
    setValue(d, pressure, 6);
}

// Expected bytes of an item that differs from a plain one only in operator, value, group flag,
// field name and color. The fixed 6 is the "&&" group operator and the closing 1 the color type.
StreamBytes &colorItem(StreamBytes &b, int op, int value, bool group, const QString &field,
                       const QString &color)
{
    b.i8(op).i8(0).i16(value).i8(0).i8(0).i8(6).i8(group ? 1 : 0);
    return namedField(b, field).str(color).i8(1);
}

TEST_P(Persistence, DecisionStreamRecord)
{
    MColorDecision d;
    fillDecision(d);
    StreamBytes b(version());
    // Header of the record: the id -1 cut to 16 bits, the name and the number of items, which the
    // reader needs before the items themselves.
    b.i16(0xffff).str(QStringLiteral("Tank")).i16(2);
    colorItem(b, 3, 80, true, level, QStringLiteral("#ff0000"));
    colorItem(b, 2, 5, false, pressure, QStringLiteral("#00ff00"));
    // The type's id comes before its two names. No field list is written, because the items
    // already carry the definitions; the reader lists them again from there, hence the two fields
    // checked below.
    b.varInt(3).str(QStringLiteral("TankType")).str(QStringLiteral("Tank"));
    // The 1 says that a record follows. Its values carry no names, so 85 and 6 are matched to
    // Level and Pressure by their position in the data type.
    b.i8(1).varInvalid().i16(2).varInt(85).varInt(6);
    const QByteArray bytes =
        testsupport::writtenBytes(version(), [&](QDataStream *s) { d.WriteData(0, s); });
    EXPECT_EQ(testsupport::hex(bytes), testsupport::hex(b.bytes()));

    MColorDecision back;
    // An item already present must be replaced by the read, not joined by the new ones.
    addItem(back, QStringLiteral("Old"), MDecisionItem::OptEqual, 0, QString());
    readFrom(bytes, version(), [&](QDataStream *s) { back.ReadData(0, s); });
    EXPECT_EQ(back.GetId(), 65535);
    EXPECT_EQ(back.GetName(), QStringLiteral("Tank"));
    ASSERT_EQ(back.DecisionNum(), 2);
    EXPECT_EQ(back.DecisionAt(0)->GetGroupItem(), nullptr) << "chains wait for UpdateGroupItems";
    MDataType &type = back.GetData()->DataType();
    EXPECT_EQ(type.typeName, QStringLiteral("TankType"));
    ASSERT_EQ(type.FieldNum(), 2);
    EXPECT_EQ(type.FieldAt(0), back.DecisionAt(0)->GetField());
    EXPECT_EQ(back.GetData()->GetFieldValue(pressure).value, QVariant(6));
    // Unlinked, the first item holds alone and gives red; after the update the pair is judged
    // together and its last item gives green.
    EXPECT_EQ(back.GetColor(), QColor(Qt::red));
    back.UpdateGroupItems();
    EXPECT_EQ(back.GetColor(), QColor(Qt::green));
}

// One item and a value in record 1 only: the slot of record 0 stays empty.
void fillWithoutRecordZero(MColorDecision &d)
{
    addItem(d, level, MDecisionItem::OptEqual, 1, QStringLiteral("#ff0000"));
    MDataFieldValue v(QVariant(1));
    d.GetData()->SetFieldValue(v, level, 1);
}

TEST_P(Persistence, DecisionWithoutRecord)
{
    MColorDecision d;
    fillWithoutRecordZero(d);
    ASSERT_EQ(d.GetData()->DataAt(0), nullptr) << "record 1 exists, slot 0 is empty";
    StreamBytes b(version());
    b.i16(0).nullStr().i16(1);
    colorItem(b, 0, 1, false, level, QStringLiteral("#ff0000"));
    // An unset type, then a 0 in place of the record: only slot 0 is considered for writing, so
    // the value in record 1 is not saved.
    b.varInvalid().nullStr().nullStr().i8(0);
    const QByteArray bytes =
        testsupport::writtenBytes(version(), [&](QDataStream *s) { d.WriteData(0, s); });
    EXPECT_EQ(testsupport::hex(bytes), testsupport::hex(b.bytes()));

    MColorDecision back;
    readFrom(bytes, version(), [&](QDataStream *s) { back.ReadData(0, s); });
    EXPECT_EQ(back.GetData()->DataNum(), 0);
    // The item was read, but without a record it has no value to test and cannot be selected.
    EXPECT_FALSE(back.GetColor().isValid());
}

// 65536 is one more than a 16-bit count can hold and would wrap to 0. The writer must limit both
// the count and the items written: with one extra item behind a count of 65535, the type name
// after the items would be read from the wrong place.
TEST_P(Persistence, ItemCountIsClampedToItsWidth)
{
    MColorDecision d;
    for (int i = 0; i < 65536; ++i)
        d.NewItem();
    d.GetData()->DataType().typeName = QStringLiteral("After");
    const QByteArray bytes =
        testsupport::writtenBytes(version(), [&](QDataStream *s) { d.WriteData(0, s); });
    MColorDecision back;
    readFrom(bytes, version(), [&](QDataStream *s) { back.ReadData(0, s); });
    EXPECT_EQ(back.DecisionNum(), 65535);
    EXPECT_EQ(back.GetData()->DataType().typeName, QStringLiteral("After"));
}

// A count of 65,535 items with nothing behind it makes one, the one the end cut.
TEST_P(Persistence, ItemCountWithNothingBehindItReadsOneItem)
{
    StreamBytes b(version());
    b.i16(0).nullStr().i16(0xffff);
    MColorDecision d;
    EXPECT_EQ(
        testsupport::readBytes(b.bytes(), version(), [&](QDataStream *s) { d.ReadData(0, s); }),
        QDataStream::ReadPastEnd);
    // A reader that relied on the count alone would leave 65535 default items here, so the loop
    // has to stop once the stream has failed.
    EXPECT_EQ(d.DecisionNum(), 1);
}

// Null is accepted for reading and writing, by the decision and by its items. In particular, a
// read must not clear the old contents before it looks at the stream.
TEST_P(Persistence, NullStreamChangesNothing)
{
    MColorDecision d;
    fillDecision(d);
    d.ReadData(0, nullptr);
    d.WriteData(0, nullptr);
    d.DecisionAt(0)->ReadData(0, nullptr);
    d.DecisionAt(0)->WriteData(0, nullptr);
    EXPECT_EQ(d.DecisionNum(), 2);
    EXPECT_EQ(d.DecisionAt(0)->GetLogicValue(), 80);
}

// Without this instantiation the parameterized tests above would not run.
INSTANTIATE_TEST_SUITE_P(StreamVersions, Persistence,
                         ::testing::ValuesIn(testsupport::streamVersions));

// Only the name is variable; the rest is what a definition with nothing but a name writes.
const char *const fieldXml = R"(<DataFieldType Key="0" Name="%1" Alias="" DefaultValue=""
    PeerTableName="" TypeName="" TypeID="" TypeIDType="0" ValueTypeID="0" Size="0"><EnumList/>
    </DataFieldType>)";

QString decisionXml()
{
    // These locals hide the file's constants of the same names: here they hold whole XML
    // fragments, not field names.
    const QString level = QString::fromLatin1(fieldXml).arg(QStringLiteral("Level"));
    const QString pressure = QString::fromLatin1(fieldXml).arg(QStringLiteral("Pressure"));
    // Both fragments go in through one arg call, which replaces the two markers in a single pass,
    // so the inserted text is not searched for markers again.
    return QStringLiteral(R"(<ColorDecision Id="-1" Name="Tank">
  <DataType TypeName="TankType" TypeAlias="Tank" TypeID="3" TypeIDType="2" ObjSize="0"/>
  <DataObject objId="" Type="0">
    <FieldValue Value="85" Type="2"/><FieldValue Value="6" Type="2"/>
  </DataObject>
  <DecisionItems>
    <ColorDecisionItem LogicOpt="3" LogicValue="80" IsComplex="0" IsFlash="0" IsHide="0"
        GroupOpt="6" IsGroupItem="1" Color="#ff0000" ColorType="1">%1</ColorDecisionItem>
    <ColorDecisionItem LogicOpt="2" LogicValue="5" IsComplex="0" IsFlash="0" IsHide="0"
        GroupOpt="6" IsGroupItem="0" Color="#00ff00" ColorType="1">%2</ColorDecisionItem>
  </DecisionItems>
</ColorDecision>)")
        .arg(level, pressure);
}

// The root element takes its tag from the decision, so the comparison covers TagName as well as
// what WriteXml adds.
QDomElement writtenXml(MBaseDecision &d)
{
    return testsupport::writtenXml(d.TagName(), [&](QDomElement *e) { d.WriteXml(e); });
}

TEST(DecisionXml, WritesHeaderRecordAndItems)
{
    MColorDecision d;
    fillDecision(d);
    EXPECT_TRUE(testsupport::sameTree(decisionXml(), writtenXml(d)));
}

TEST(DecisionXml, ReadsItBack)
{
    QDomElement e = testsupport::parseElement(decisionXml());
    MColorDecision d;
    addItem(d, QStringLiteral("Old"), MDecisionItem::OptEqual, 0, QString());
    d.ReadXml(&e);
    // Unlike the stream, XML gives the negative id back unchanged.
    EXPECT_EQ(d.GetId(), -1);
    EXPECT_EQ(d.GetName(), QStringLiteral("Tank"));
    ASSERT_EQ(d.DecisionNum(), 2);
    EXPECT_EQ(d.DecisionAt(0)->GetGroupItem(), nullptr);
    EXPECT_EQ(d.GetData()->DataType().typeId, QVariant(3));
    EXPECT_EQ(d.GetData()->DataType().FieldNum(), 2);
    EXPECT_EQ(d.GetColor(), QColor(Qt::red));
    d.UpdateGroupItems();
    EXPECT_EQ(d.GetColor(), QColor(Qt::green));
}

// An empty slot 0 leaves the DataObject element out altogether, where the stream writes a 0 in its
// place. The items are written either way.
TEST(DecisionXml, NoRecordNoDataObject)
{
    MColorDecision d;
    fillWithoutRecordZero(d);
    const QDomElement e = writtenXml(d);
    EXPECT_TRUE(e.firstChildElement(QStringLiteral("DataObject")).isNull());
    EXPECT_FALSE(e.firstChildElement(QStringLiteral("DecisionItems")).isNull());
}

// The decision starts with an id, a name and a type name, so that resets can be told from values
// left alone. "x" is not a number and reads as 0; the missing name and type leave empty strings.
TEST(DecisionXml, MissingPartsLeaveDefaults)
{
    QDomElement e = testsupport::parseElement(QStringLiteral(
        R"(<ColorDecision Id="x"><DecisionItems><Other/><!-- c --><ColorDecisionItem/>
           </DecisionItems></ColorDecision>)"));
    MColorDecision d(5);
    d.SetName(QStringLiteral("old"));
    d.GetData()->DataType().typeName = QStringLiteral("old");
    d.ReadXml(&e);
    EXPECT_EQ(d.GetId(), 0);
    EXPECT_EQ(d.GetName(), QString());
    EXPECT_EQ(d.GetData()->DataType().typeName, QString());
    EXPECT_EQ(d.GetData()->DataNum(), 0);
    ASSERT_EQ(d.DecisionNum(), 2) << "every element child is an item, whatever its tag";
    // Of the three child nodes the XML comment is skipped, so index 1 is the ColorDecisionItem
    // without attributes.
    auto *item = dynamic_cast<MColorDecisionItem *>(d.DecisionAt(1));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetLogicValue(), 0);
    // Missing attributes read as zero or empty rather than keeping a working item's settings: the
    // group operator becomes 0 and the color type 0, where the items of fillDecision have 6 and 1.
    EXPECT_EQ(item->GetGroupOpt(), MDecisionItem::OptEqual);
    EXPECT_EQ(item->GetColorType(), 0);
    EXPECT_FALSE(item->GetColor().isValid());
}

// The same settings as in the stream record, but here -1 and 300 survive the round trip in full.
TEST(ItemXml, WritesAndReadsEveryAttribute)
{
    MColorDecisionItem item(nullptr, false);
    fillItem(item);
    QDomElement e =
        testsupport::writtenXml(item.TagName(), [&](QDomElement *el) { item.WriteXml(el); });
    EXPECT_TRUE(testsupport::sameTree(QStringLiteral(R"(
        <ColorDecisionItem LogicOpt="3" LogicValue="-1" IsComplex="0" IsFlash="1" IsHide="0"
            GroupOpt="7" IsGroupItem="1" Color="#ff0000" ColorType="300">
          <DataFieldType Key="0" Name="Level" Alias="Tank level" DefaultValue="0"
              PeerTableName="" TypeName="Int" TypeID="2" TypeIDType="2" ValueTypeID="2"
              Size="4"><EnumList><Enum Value="0" Desc="empty"/></EnumList></DataFieldType>
        </ColorDecisionItem>)"),
                                      e));

    MColorDecisionItem back(nullptr, false);
    // Set beforehand so that the red checked below can only come from the attribute.
    back.SetColorValue(Qt::blue);
    back.ReadXml(&e);
    EXPECT_EQ(back.GetLogicValue(), -1);
    EXPECT_EQ(back.GetColorType(), 300);
    EXPECT_EQ(back.GetColor(), QColor(Qt::red));
    EXPECT_EQ(back.GetField()->alias, QStringLiteral("Tank level"));
    EXPECT_EQ(back.GetGroupOpt(), MDecisionItem::OptOr);
    EXPECT_TRUE(back.IsFlash());
}

} // namespace
