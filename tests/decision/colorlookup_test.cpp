// A color lookup from end to end: a saved decision read from XML and from a stream, chains
// linked, values put into record 0 by name, the color asked for.
#include "decisiontest.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"
#include "support/datamodelsamples.h"
#include "support/samplefiles.h"
#include "support/streambytes.h"

#include <QDataStream>
#include <gtest/gtest.h>

using namespace decisiontest;
using testsupport::StreamBytes;

namespace {

// The shipped sample decision, examples/data/tank-level.xml and its stream form
// tank-level.dat. It flashes red on overpressure; dark red alone or orange with pressure at
// high level; blue when nearly empty or without pressure; yellow above half, green above 10 %.

// The sample decision as stream bytes written out by hand: one row per item. Written by a
// decision read from the XML form (`fromXml`), as tank-level.dat was, the identifiers left
// blank are empty strings rather than invalid, and the peer table names empty rather than null.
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

QByteArray savedStream(int version, bool fromXml = false)
{
    const auto blankId = [fromXml](StreamBytes &b) -> StreamBytes & {
        return fromXml ? b.varString(QStringLiteral("")) : b.varInvalid();
    };
    StreamBytes b(version);
    b.i16(12).str(QStringLiteral("Tank level")).i16(7);
    for (const SavedItem &item : savedItems) {
        b.i8(item.op).i8(0).i16(item.value).i8(item.flash).i8(0).i8(item.groupOpt).i8(item.group);
        const QString name = QLatin1String(item.onLevel ? "Level" : "Pressure");
        const QString alias = QLatin1String(item.onLevel ? "Level (%)" : "Pressure (bar)");
        samples::fieldBytes(b, {false,
                                2,
                                name,
                                alias,
                                QStringLiteral("0"),
                                fromXml ? QStringLiteral("") : QString(),
                                QStringLiteral("Int"),
                                2,
                                4,
                                {}});
        b.str(QLatin1String(item.color)).i8(1);
    }
    blankId(b).str(QStringLiteral("Tank")).str(QStringLiteral("Storage tank"));
    blankId(b.i8(1)).i16(2).varInt(3).varInt(40);
    return b.bytes();
}

enum class Source
{
    Xml,
    ShippedStream,
    Stream48,
    StreamDefault
};

void PrintTo(Source s, std::ostream *os)
{
    const char *const names[] = {"xml", "shipped stream", "stream 4.8", "stream default"};
    *os << names[int(s)];
}

class ColorLookup : public ::testing::TestWithParam<Source>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Source::Xml) {
            QDomElement e = testsupport::sampleElement(QStringLiteral("tank-level.xml"));
            ASSERT_FALSE(e.isNull());
            d.ReadXml(&e);
            return;
        }
        const int version =
            GetParam() == Source::StreamDefault ? QDataStream::Qt_5_15 : QDataStream::Qt_4_8;
        const QByteArray bytes = GetParam() == Source::ShippedStream
                                     ? testsupport::sampleFile(QStringLiteral("tank-level.dat"))
                                     : savedStream(version);
        bool atEnd = false;
        ASSERT_EQ(testsupport::readBytes(
                      bytes, version, [&](QDataStream *s) { d.ReadData(0, s); }, &atEnd),
                  QDataStream::Ok);
        ASSERT_TRUE(atEnd);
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

// The shipped stream form is the hand-written record, byte for byte, and the decision read
// from the shipped XML writes it again.
TEST(ColorLookupSample, StreamFormIsTheRecordWrittenOutByHand)
{
    const QByteArray expected = savedStream(QDataStream::Qt_4_8, true);
    EXPECT_EQ(testsupport::hex(testsupport::sampleFile(QStringLiteral("tank-level.dat"))),
              testsupport::hex(expected));
    QDomElement e = testsupport::sampleElement(QStringLiteral("tank-level.xml"));
    MColorDecision d;
    d.ReadXml(&e);
    EXPECT_EQ(testsupport::hex(testsupport::writtenBytes(
                  QDataStream::Qt_4_8, [&](QDataStream *s) { d.WriteData(0, s); })),
              testsupport::hex(expected));
}

INSTANTIATE_TEST_SUITE_P(Sources, ColorLookup,
                         ::testing::Values(Source::Xml, Source::ShippedStream, Source::Stream48,
                                           Source::StreamDefault));

} // namespace
