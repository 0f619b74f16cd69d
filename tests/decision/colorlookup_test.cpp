// A color lookup from end to end: a saved decision read from XML and from a stream, chains
// linked, values put into record 0 by name, the color asked for.
#include "decisiontest.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"
#include "support/streambytes.h"
#include "support/xmlcompare.h"

#include <QDataStream>
#include <gtest/gtest.h>

using namespace decisiontest;
using testsupport::StreamBytes;

namespace {

// Flashes red on overpressure; dark red alone or orange with pressure at high level; blue
// when nearly empty or without pressure; yellow above half, green above 10 %.
const char *const savedXml = R"xml(
<ColorDecision Id="12" Name="Tank level">
  <DataType TypeName="Tank" TypeAlias="Storage tank" TypeID="" TypeIDType="0" ObjSize="0"/>
  <DataObject objId="" Type="0">
    <FieldValue Value="3" Type="2"/>
    <FieldValue Value="40" Type="2"/>
  </DataObject>
  <DecisionItems>
    <ColorDecisionItem LogicOpt="3" LogicValue="12" IsComplex="0" IsFlash="1" IsHide="0"
        GroupOpt="6" IsGroupItem="0" Color="#ff0000" ColorType="1">
      <DataFieldType Key="0" Name="Pressure" Alias="Pressure (bar)" DefaultValue="0"
          PeerTableName="" TypeName="Int" TypeID="2" TypeIDType="2" ValueTypeID="2" Size="4">
        <EnumList/></DataFieldType>
    </ColorDecisionItem>
    <ColorDecisionItem LogicOpt="3" LogicValue="90" IsComplex="0" IsFlash="0" IsHide="0"
        GroupOpt="6" IsGroupItem="1" Color="#800000" ColorType="1">
      <DataFieldType Key="0" Name="Level" Alias="Level (%)" DefaultValue="0"
          PeerTableName="" TypeName="Int" TypeID="2" TypeIDType="2" ValueTypeID="2" Size="4">
        <EnumList/></DataFieldType>
    </ColorDecisionItem>
    <ColorDecisionItem LogicOpt="3" LogicValue="8" IsComplex="0" IsFlash="0" IsHide="0"
        GroupOpt="6" IsGroupItem="0" Color="#ff8000" ColorType="1">
      <DataFieldType Key="0" Name="Pressure" Alias="Pressure (bar)" DefaultValue="0"
          PeerTableName="" TypeName="Int" TypeID="2" TypeIDType="2" ValueTypeID="2" Size="4">
        <EnumList/></DataFieldType>
    </ColorDecisionItem>
    <ColorDecisionItem LogicOpt="4" LogicValue="5" IsComplex="0" IsFlash="0" IsHide="0"
        GroupOpt="7" IsGroupItem="1" Color="#000080" ColorType="1">
      <DataFieldType Key="0" Name="Level" Alias="Level (%)" DefaultValue="0"
          PeerTableName="" TypeName="Int" TypeID="2" TypeIDType="2" ValueTypeID="2" Size="4">
        <EnumList/></DataFieldType>
    </ColorDecisionItem>
    <ColorDecisionItem LogicOpt="4" LogicValue="1" IsComplex="0" IsFlash="0" IsHide="0"
        GroupOpt="6" IsGroupItem="0" Color="#0000ff" ColorType="1">
      <DataFieldType Key="0" Name="Pressure" Alias="Pressure (bar)" DefaultValue="0"
          PeerTableName="" TypeName="Int" TypeID="2" TypeIDType="2" ValueTypeID="2" Size="4">
        <EnumList/></DataFieldType>
    </ColorDecisionItem>
    <ColorDecisionItem LogicOpt="3" LogicValue="50" IsComplex="0" IsFlash="0" IsHide="0"
        GroupOpt="6" IsGroupItem="0" Color="#ffff00" ColorType="1">
      <DataFieldType Key="0" Name="Level" Alias="Level (%)" DefaultValue="0"
          PeerTableName="" TypeName="Int" TypeID="2" TypeIDType="2" ValueTypeID="2" Size="4">
        <EnumList/></DataFieldType>
    </ColorDecisionItem>
    <ColorDecisionItem LogicOpt="3" LogicValue="10" IsComplex="0" IsFlash="0" IsHide="0"
        GroupOpt="6" IsGroupItem="0" Color="#00ff00" ColorType="1">
      <DataFieldType Key="0" Name="Level" Alias="Level (%)" DefaultValue="0"
          PeerTableName="" TypeName="Int" TypeID="2" TypeIDType="2" ValueTypeID="2" Size="4">
        <EnumList/></DataFieldType>
    </ColorDecisionItem>
  </DecisionItems>
</ColorDecision>)xml";

// The same decision as stream bytes: one row per item.
struct SavedItem
{
    int op;
    int value;
    bool flash;
    int groupOpt;
    bool group;
    bool onLevel;
    const char *color;
};

const SavedItem savedItems[] = {
    {3, 12, true, 6, false, false, "#ff0000"}, {3, 90, false, 6, true, true, "#800000"},
    {3, 8, false, 6, false, false, "#ff8000"}, {4, 5, false, 7, true, true, "#000080"},
    {4, 1, false, 6, false, false, "#0000ff"}, {3, 50, false, 6, false, true, "#ffff00"},
    {3, 10, false, 6, false, true, "#00ff00"},
};

QByteArray savedStream(int version)
{
    StreamBytes b(version);
    b.i16(12).str(QStringLiteral("Tank level")).i16(7);
    for (const SavedItem &item : savedItems) {
        b.i8(item.op).i8(0).i16(item.value).i8(item.flash).i8(0).i8(item.groupOpt).i8(item.group);
        b.i8(0).i16(2);
        if (item.onLevel)
            b.str(QStringLiteral("Level")).str(QStringLiteral("Level (%)"));
        else
            b.str(QStringLiteral("Pressure")).str(QStringLiteral("Pressure (bar)"));
        b.str(QStringLiteral("0"))
            .str(QString())
            .str(QStringLiteral("Int"))
            .varInt(2)
            .i16(4)
            .i16(0);
        b.str(QLatin1String(item.color)).i8(1);
    }
    b.varInvalid().str(QStringLiteral("Tank")).str(QStringLiteral("Storage tank"));
    b.i8(1).varInvalid().i16(2).varInt(3).varInt(40);
    return b.bytes();
}

enum class Source
{
    Xml,
    Stream48,
    StreamDefault
};

void PrintTo(Source s, std::ostream *os)
{
    *os << (s == Source::Xml ? "xml" : s == Source::Stream48 ? "stream 4.8" : "stream default");
}

class ColorLookup : public ::testing::TestWithParam<Source>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Source::Xml) {
            QDomElement e = testsupport::parseElement(QString::fromUtf8(savedXml));
            d.ReadXml(&e);
            return;
        }
        const int version = GetParam() == Source::Stream48 ? QDataStream::Qt_4_8
                                                           : QDataStream::Qt_DefaultCompiledVersion;
        const QByteArray bytes = savedStream(version);
        QDataStream s(bytes);
        s.setVersion(version);
        d.ReadData(0, &s);
        ASSERT_EQ(s.status(), QDataStream::Ok);
        ASSERT_TRUE(s.atEnd());
    }
    QColor colorFor(const QVariant &levelValue, const QVariant &pressureValue)
    {
        setValue(d, QStringLiteral("Level"), levelValue);
        setValue(d, QStringLiteral("Pressure"), pressureValue);
        return d.GetColor();
    }

    MColorDecision d;
};

TEST_P(ColorLookup, ReadsTheSavedDecision)
{
    EXPECT_EQ(d.GetId(), 12);
    EXPECT_EQ(d.GetName(), QStringLiteral("Tank level"));
    ASSERT_EQ(d.DecisionNum(), 7);
    MDataType &type = d.GetData()->DataType();
    EXPECT_EQ(type.typeAlias, QStringLiteral("Storage tank"));
    ASSERT_EQ(type.FieldNum(), 2);
    EXPECT_EQ(type.FieldAt(0)->name, QStringLiteral("Pressure"));
    EXPECT_EQ(type.FieldAt(1)->name, QStringLiteral("Level"));
    d.UpdateGroupItems();
    EXPECT_EQ(d.GetColor(), QColor(Qt::green)) << "the stored record: Pressure 3, Level 40";
}

TEST_P(ColorLookup, ChainsAreInactiveUntilLinked)
{
    EXPECT_EQ(colorFor(95, 3), QColor(QStringLiteral("#800000")));
    d.UpdateGroupItems();
    EXPECT_EQ(colorFor(95, 3), QColor(Qt::yellow));
}

struct LookupCase
{
    QVariant level;
    QVariant pressure;
    const char *color; // null: no rule holds
    bool flash;
};

TEST_P(ColorLookup, GivesTheColorOfTheFirstHoldingRule)
{
    const LookupCase cases[] = {
        {97, 9, "#ff8000", false},
        {97, 12, "#ff8000", true},
        {95, 3, "#ffff00", false},
        {3, 3, "#0000ff", false},
        {30, 0, "#0000ff", false},
        {30, 3, "#00ff00", false},
        {89.6, 8.0, "#ff8000", false},
        {QStringLiteral("97"), QStringLiteral("9"), "#ff8000", false},
        {qlonglong(3000000000LL), 3, "#ffff00", false},
        {7, 3, nullptr, false},
        {7, 12, nullptr, true},
    };
    d.UpdateGroupItems();
    for (const LookupCase &c : cases) {
        SCOPED_TRACE(qPrintable(c.level.toString() + QLatin1Char('/') + c.pressure.toString()));
        const QColor color = colorFor(c.level, c.pressure);
        if (c.color)
            EXPECT_EQ(color, QColor(QLatin1String(c.color)));
        else
            EXPECT_FALSE(color.isValid());
        EXPECT_EQ(d.IsFlash(), c.flash);
        if (!c.flash)
            continue;
        auto *flashing = dynamic_cast<MColorDecisionItem *>(d.GetFlashItem());
        ASSERT_NE(flashing, nullptr);
        EXPECT_EQ(flashing, d.DecisionAt(0));
        EXPECT_EQ(flashing->GetColor(), QColor(Qt::red));
        EXPECT_EQ(flashing->GetExpDesc(true), QStringLiteral("Pressure (bar)>=12,#ff0000"));
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, ColorLookup,
                         ::testing::Values(Source::Xml, Source::Stream48, Source::StreamDefault));

} // namespace
