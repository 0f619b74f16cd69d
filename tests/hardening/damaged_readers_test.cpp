// Damaged input for every reader above the data model: every prefix of each sample stream
// record, and each sample element with one attribute removed in turn. Nothing may crash,
// hang or leak (the sanitizer run checks), and the object must stay writable.
#include "trendgroup.h"
#include "xmldamage.h"

#include "curve/mbasecurve.h"
#include "curve/mfloataxis.h"
#include "curve/mtimeaxis.h"
#include "decision/mcolordecision.h"
#include "decision/mcolordecisionitem.h"

#include <QDataStream>
#include <QDomDocument>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray sampleFile(const char *name)
{
    QFile f(QStringLiteral(KELVORA_EXAMPLE_DATA "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

QDomElement sampleElement(const char *name)
{
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(sampleFile(name))) << name;
    return doc.documentElement();
}

QByteArray elementText(const QDomElement &e)
{
    QDomDocument doc;
    doc.appendChild(doc.importNode(e, true));
    return doc.toByteArray();
}

QByteArray written(int version, const std::function<void(QDataStream *)> &write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(version);
    write(&out);
    return bytes;
}

// One kind of object: how to make one, read it and write it in both forms.
struct Reader
{
    const char *name;
    std::function<void(QDataStream *)> readAndWriteStream;
    std::function<void(QDomElement *)> readAndWriteXml;
};

template <class T>
Reader readerOf(const char *name, const std::function<std::unique_ptr<T>()> &make)
{
    return {name,
            [make](QDataStream *in) {
                auto o = make();
                o->ReadData(0, in);
                written(in->version(), [&](QDataStream *out) { o->WriteData(0, out); });
            },
            [make](QDomElement *e) {
                auto o = make();
                o->ReadXml(e);
                QDomDocument doc;
                QDomElement out = doc.createElement(QStringLiteral("Out"));
                o->WriteXml(&out);
            }};
}

struct Sample
{
    Reader reader;
    QByteArray stream; // a complete record at Qt 4.8's stream version
    QByteArray xml;    // the element text
};

// The shipped sample decision and trend, whole and by their parts.
std::vector<Sample> samples()
{
    const int v = QDataStream::Qt_4_8;
    std::vector<Sample> all;
    QDomElement decisionElement = sampleElement("tank-level.xml");
    MColorDecision decision;
    decision.ReadXml(&decisionElement);
    all.push_back({readerOf<MColorDecision>("color decision",
                                            [] { return std::make_unique<MColorDecision>(); }),
                   sampleFile("tank-level.dat"), elementText(decisionElement)});
    const QDomElement firstItem =
        decisionElement.firstChildElement(QStringLiteral("DecisionItems")).firstChildElement();
    all.push_back({readerOf<MColorDecisionItem>(
                       "color decision item",
                       [] { return std::make_unique<MColorDecisionItem>(nullptr, false); }),
                   written(v, [&](QDataStream *s) { decision.DecisionAt(0)->WriteData(0, s); }),
                   elementText(firstItem)});

    QDomElement trendElement = sampleElement("trend.xml");
    TrendGroup trend;
    trend.ReadXml(&trendElement);
    all.push_back(
        {readerOf<TrendGroup>("saved trend", [] { return std::make_unique<TrendGroup>(); }),
         sampleFile("trend.bin"), elementText(trendElement)});
    all.push_back(
        {readerOf<MTimeAxis>("time axis", [] { return std::make_unique<MTimeAxis>(nullptr); }),
         written(v, [&](QDataStream *s) { trend.timeAxis.WriteData(0, s); }),
         elementText(trendElement.firstChildElement(QStringLiteral("TimeAxis")))});
    auto *curve = static_cast<TrendCurve *>(trend.CurveAt(0));
    const QDomElement curveElement = trendElement.firstChildElement(QStringLiteral("Curve"));
    all.push_back(
        {readerOf<MBaseCurve>("curve", [] { return std::make_unique<MBaseCurve>(nullptr); }),
         written(v, [&](QDataStream *s) { curve->MBaseCurve::WriteData(0, s); }),
         elementText(curveElement)});
    all.push_back(
        {readerOf<MFloatAxis>("value axis", [] { return std::make_unique<MFloatAxis>(nullptr); }),
         written(v, [&](QDataStream *s) { curve->valueAxis->WriteData(0, s); }),
         elementText(curveElement.firstChildElement(QStringLiteral("FloatAxis")))});
    return all;
}

} // namespace

TEST(DamagedReaders, EveryPrefixOfEverySampleRecord)
{
    for (const Sample &s : samples()) {
        SCOPED_TRACE(s.reader.name);
        ASSERT_FALSE(s.stream.isEmpty());
        for (int n = 0; n <= s.stream.size(); ++n) {
            QDataStream in(s.stream.left(n));
            in.setVersion(QDataStream::Qt_4_8);
            s.reader.readAndWriteStream(&in);
        }
    }
}

TEST(DamagedReaders, EverySampleElementWithOneAttributeRemoved)
{
    for (const Sample &s : samples()) {
        SCOPED_TRACE(s.reader.name);
        int variants = 0;
        testsupport::forEachAttributeRemoved(s.xml.constData(), [&](QDomElement &e) {
            s.reader.readAndWriteXml(&e);
            ++variants;
        });
        EXPECT_GT(variants, 0);
    }
}
