// The sample trend, a curve group of a client module with a time axis, value axes with
// limit lines and curves with points: it reads back and writes the same again, in XML and
// in its stream form.
#include "curve/mbasecurvepoint.h"
#include "datamodel/mdataset.h"
#include "datamodel/mxmldocument.h"
#include "support/xmlcompare.h"
#include "trendgroup.h"

#include <QDataStream>
#include <QDomDocument>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray sample(const char *name)
{
    QFile f(QStringLiteral(KELVORA_EXAMPLE_DATA "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

QDomElement written(TrendGroup &g, QDomDocument &doc)
{
    QDomElement e = doc.createElement(QStringLiteral("E"));
    doc.appendChild(e);
    g.WriteXml(&e);
    return e;
}

} // namespace

TEST(TrendFile, SavedGroupReadsBackAndWritesTheSame)
{
    QDomElement saved = testsupport::parseElement(QString::fromUtf8(sample("trend.xml")));
    TrendGroup g;
    g.ReadXml(&saved);
    ASSERT_EQ(g.CurveNum(), 3);
    TrendCurve *steam = g.TrendCurveAt(0);
    ASSERT_TRUE(steam->valueAxis);
    EXPECT_EQ(steam->valueAxis->ttl.value, 110.0);
    EXPECT_TRUE(steam->valueAxis->tl.enabled);
    EXPECT_EQ(steam->valueAxis->dataSet->DataType().FieldNum(), 2);
    EXPECT_EQ(steam->ValueNum(), 5);
    EXPECT_FALSE(steam->ValueAt(3)->valid);
    EXPECT_EQ(g.timeAxis.maxInterval, 60);
    EXPECT_FALSE(g.TrendCurveAt(2)->valueAxis);

    QDomDocument doc;
    EXPECT_TRUE(testsupport::sameTree(saved, written(g, doc)));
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
    TrendGroup plain;
    plain.ReadXml(&plainRoot);

    QDomDocument doc;
    TrendPointReader points;
    ASSERT_TRUE(MXmlDocument::Load(xml, &doc, nullptr, points.sink()));
    EXPECT_TRUE(doc.elementsByTagName(QStringLiteral("Point")).isEmpty());
    QDomElement root = doc.documentElement();
    TrendGroup g;
    g.ReadXml(&root);
    points.addTo(g);

    ASSERT_EQ(g.CurveNum(), 4);
    EXPECT_EQ(g.CurveAt(0)->ValueNum(), 0);
    EXPECT_EQ(g.CurveAt(1)->ValueNum(), 5);
    QDomDocument a;
    QDomDocument b;
    EXPECT_TRUE(testsupport::sameTree(written(plain, a), written(g, b)));
}

TEST(TrendFile, StreamFormHoldsTheSameGroupAndWritesTheSameBytes)
{
    const QByteArray bytes = sample("trend.bin");
    TrendGroup g;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_8);
    g.ReadData(0, &in);
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_TRUE(in.atEnd());

    QDomElement saved = testsupport::parseElement(QString::fromUtf8(sample("trend.xml")));
    QDomDocument doc;
    EXPECT_TRUE(testsupport::sameTree(saved, written(g, doc)));

    QByteArray again;
    QDataStream out(&again, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    g.WriteData(0, &out);
    EXPECT_EQ(again, bytes);
}

TEST(TrendFile, TruncatedStreamsLeaveAUsableGroup)
{
    const QByteArray full = sample("trend.bin");
    for (int n = 0; n < full.size(); n += 7) {
        TrendGroup g;
        QDataStream in(full.left(n));
        in.setVersion(QDataStream::Qt_4_8);
        g.ReadData(0, &in);
        QDomDocument doc;
        EXPECT_FALSE(written(g, doc).isNull());
    }
}
