// The sample trend, a curve group of a client module with a time axis, value axes with
// limit lines and curves with points: it reads back and writes the same again, in XML and
// in its stream form.
#include "curve/mbasecurvepoint.h"
#include "datamodel/mdataset.h"
#include "datamodel/mxmldocument.h"
#include "support/samplefiles.h"
#include "support/streambytes.h"
#include "support/xmlcompare.h"
#include "support/xmlforms.h"
#include "widgets/mtrendgroup.h"
#include "widgets/mtrendpointreader.h"

#include <QDataStream>
#include <QDomDocument>
#include <gtest/gtest.h>

namespace {

QByteArray sample(const char *name)
{
    const QByteArray bytes = testsupport::sampleFile(QLatin1String(name));
    EXPECT_FALSE(bytes.isEmpty()) << name;
    return bytes;
}

QDomElement written(MTrendGroup &g)
{
    return testsupport::writtenXml(QStringLiteral("E"), [&](QDomElement *e) { g.WriteXml(e); });
}

} // namespace

TEST(TrendFile, SavedGroupReadsBackAndWritesTheSame)
{
    QDomElement saved = testsupport::parseElement(QString::fromUtf8(sample("trend.xml")));
    MTrendGroup g;
    g.ReadXml(&saved);
    ASSERT_EQ(g.CurveNum(), 3);
    MTrendCurve *steam = g.trendCurveAt(0);
    ASSERT_TRUE(steam->valueAxis());
    EXPECT_EQ(steam->valueAxis()->ttl.value, 110.0);
    EXPECT_TRUE(steam->valueAxis()->tl.enabled);
    EXPECT_EQ(steam->valueAxis()->dataSet->DataType().FieldNum(), 2);
    EXPECT_EQ(steam->ValueNum(), 5);
    EXPECT_FALSE(steam->ValueAt(3)->valid);
    EXPECT_EQ(g.timeAxis().maxInterval, 60);
    EXPECT_FALSE(g.trendCurveAt(2)->valueAxis());

    EXPECT_TRUE(testsupport::sameTree(saved, written(g)));
}

// The points taken out of the tree while it loads reach the curves they belong to, also past a
// curve without points, and the group is the one a plain read gives.
TEST(TrendFile, PointsTakenWhileLoadingReachTheirCurves)
{
    QByteArray xml = sample("trend.xml");
    const QByteArray emptyCurve = "<Curve Name=\"Empty\"/>";
    xml.insert(xml.indexOf("<Curve "), emptyCurve);

    QDomDocument plainDoc;
    ASSERT_TRUE(MXmlDocument::Load(xml, &plainDoc, nullptr));
    QDomElement plainRoot = plainDoc.documentElement();
    MTrendGroup plain;
    plain.ReadXml(&plainRoot);

    QDomDocument doc;
    MTrendPointReader points;
    ASSERT_TRUE(MXmlDocument::Load(xml, &doc, nullptr, points.sink()));
    EXPECT_TRUE(doc.elementsByTagName(QStringLiteral("Point")).isEmpty());
    QDomElement root = doc.documentElement();
    MTrendGroup g;
    g.ReadXml(&root);
    points.addTo(g);

    ASSERT_EQ(g.CurveNum(), 4);
    EXPECT_EQ(g.CurveAt(0)->ValueNum(), 0);
    EXPECT_EQ(g.CurveAt(1)->ValueNum(), 5);
    EXPECT_TRUE(testsupport::sameTree(written(plain), written(g)));
}

TEST(TrendFile, StreamFormHoldsTheSameGroupAndWritesTheSameBytes)
{
    const QByteArray bytes = sample("trend.bin");
    MTrendGroup g;
    bool atEnd = false;
    EXPECT_EQ(testsupport::readBytes(
                  bytes, QDataStream::Qt_4_8, [&](QDataStream *in) { g.ReadData(0, in); }, &atEnd),
              QDataStream::Ok);
    EXPECT_TRUE(atEnd);

    QDomElement saved = testsupport::parseElement(QString::fromUtf8(sample("trend.xml")));
    EXPECT_TRUE(testsupport::sameTree(saved, written(g)));

    EXPECT_EQ(testsupport::writtenBytes(QDataStream::Qt_4_8,
                                        [&](QDataStream *out) { g.WriteData(0, out); }),
              bytes);
}

TEST(TrendFile, TruncatedStreamsLeaveAUsableGroup)
{
    const QByteArray full = sample("trend.bin");
    for (int n = 0; n < full.size(); n += 7) {
        MTrendGroup g;
        testsupport::readBytes(full.left(n), QDataStream::Qt_4_8,
                               [&](QDataStream *in) { g.ReadData(0, in); });
        EXPECT_FALSE(written(g).isNull());
    }
}
