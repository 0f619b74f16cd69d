// The sample trend, a curve group of a client module with a time axis, value axes with
// limit lines and curves with points: it reads back and writes the same again, in XML and
// in its stream form.
#include "curve/mbasecurvepoint.h"
#include "datamodel/mdataset.h"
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
