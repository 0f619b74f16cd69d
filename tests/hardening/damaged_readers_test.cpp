// Damaged input for every reader above the data model: every prefix of each sample stream
// record, and each sample element with one attribute removed in turn. Nothing may crash, hang
// or leak (the sanitizer run checks); the object read writes, and what it writes reads back
// into a fresh object and writes the same again.
#include "support/damage.h"
#include "support/samplefiles.h"
#include "widgets/mtrendgroup.h"

#include "curve/mbasecurve.h"
#include "curve/mfloataxis.h"
#include "curve/mtimeaxis.h"
#include "decision/mcolordecision.h"
#include "decision/mcolordecisionitem.h"

#include <QDataStream>
#include <gtest/gtest.h>
#include <memory>

using testsupport::elementText;
using testsupport::sampleElement;
using testsupport::sampleFile;
using testsupport::writtenBytes;

namespace {

// One kind of object: a pass over each of its forms.
struct Reader
{
    const char *name;
    // Takes a record and a stream version, and returns the bytes the object writes after reading
    // it.
    testsupport::StreamPass stream;
    testsupport::XmlPass xml;
};

// Hides the type T behind two closures, so that samples of unrelated classes fit in one vector and
// run through the same loops. Both passes get the same factory, and each reads into an object it
// made.
template <class T> Reader readerOf(const char *name, std::function<std::unique_ptr<T>()> make)
{
    return {name,
            testsupport::streamPass(
                make, [](T &o, QDataStream *in) { o.ReadData(0, in); },
                [](T &o, QDataStream *out) { o.WriteData(0, out); }),
            testsupport::xmlPass(
                QStringLiteral("Out"), make, [](T &o, QDomElement *e) { o.ReadXml(e); },
                [](T &o, QDomElement *e) { o.WriteXml(e); })};
}

// Ties a reader to one record and one element of the kind it reads.
struct Sample
{
    Reader reader;
    QByteArray stream; // a complete record at Qt 4.8's stream version
    QByteArray xml;    // the element text
};

// The shipped sample decision and trend, whole and by their parts.
std::vector<Sample> samples()
{
    // The encoding of a stream depends on its version, so the records cut out below are written at
    // the version the tests read them with.
    const int v = QDataStream::Qt_4_8;
    std::vector<Sample> all;
    QDomElement decisionElement = sampleElement(QStringLiteral("tank-level.xml"));
    MColorDecision decision;
    decision.ReadXml(&decisionElement);
    all.push_back({readerOf<MColorDecision>("color decision",
                                            [] { return std::make_unique<MColorDecision>(); }),
                   sampleFile(QStringLiteral("tank-level.dat")), elementText(decisionElement)});
    const QDomElement firstItem =
        decisionElement.firstChildElement(QStringLiteral("DecisionItems")).firstChildElement();
    // The item has no sample file of its own: its record is written by the first item of the
    // decision just read from XML, and its element is the first child of the list, whatever its
    // tag.
    all.push_back(
        {readerOf<MColorDecisionItem>(
             "color decision item",
             [] { return std::make_unique<MColorDecisionItem>(nullptr, false); }),
         writtenBytes(v, [&](QDataStream *s) { decision.DecisionAt(0)->WriteData(0, s); }),
         elementText(firstItem)});

    QDomElement trendElement = sampleElement(QStringLiteral("trend.xml"));
    MTrendGroup trend;
    trend.ReadXml(&trendElement);
    all.push_back(
        {readerOf<MTrendGroup>("saved trend", [] { return std::make_unique<MTrendGroup>(); }),
         sampleFile(QStringLiteral("trend.bin")), elementText(trendElement)});
    all.push_back(
        {readerOf<MTimeAxis>("time axis", [] { return std::make_unique<MTimeAxis>(nullptr); }),
         writtenBytes(v, [&](QDataStream *s) { trend.timeAxis().WriteData(0, s); }),
         elementText(trendElement.firstChildElement(QStringLiteral("TimeAxis")))});
    // The cast is unchecked and relies on the sample trend holding at least one curve, made as an
    // MTrendCurve.
    auto *curve = static_cast<MTrendCurve *>(trend.CurveAt(0));
    const QDomElement curveElement = trendElement.firstChildElement(QStringLiteral("Curve"));
    all.push_back(
        {readerOf<MBaseCurve>("curve", [] { return std::make_unique<MBaseCurve>(nullptr); }),
         writtenBytes(v, [&](QDataStream *s) { curve->MBaseCurve::WriteData(0, s); }),
         elementText(curveElement)});
    all.push_back(
        {readerOf<MFloatAxis>("value axis", [] { return std::make_unique<MFloatAxis>(nullptr); }),
         writtenBytes(v, [&](QDataStream *s) { curve->valueAxis()->WriteData(0, s); }),
         elementText(curveElement.firstChildElement(QStringLiteral("FloatAxis")))});
    return all;
}

} // namespace

TEST(DamagedReaders, EveryPrefixOfEverySampleRecord)
{
    const int v = QDataStream::Qt_4_8;
    for (const Sample &s : samples()) {
        SCOPED_TRACE(s.reader.name);
        // An empty record would have nothing to cut and would prove nothing.
        ASSERT_FALSE(s.stream.isEmpty());
        // Compared as hex so that a mismatch prints readably. Only the whole record is held to its
        // own bytes.
        EXPECT_EQ(testsupport::hex(s.reader.stream(s.stream, v)), testsupport::hex(s.stream))
            << "the whole record writes itself again";
        testsupport::forEachPrefix(s.stream, [&](const QByteArray &prefix) {
            // The first round reads the cut record, the second reads what the first wrote. The two
            // writes must agree, but neither is compared with the prefix, since an object read
            // from half a record may write a full one.
            const QVector<QByteArray> writes =
                testsupport::streamRounds(s.reader.stream, prefix, v, 2);
            EXPECT_EQ(testsupport::hex(writes[1]), testsupport::hex(writes[0]))
                << prefix.size() << " bytes";
        });
    }
}

TEST(DamagedReaders, EverySampleElementWithOneAttributeRemoved)
{
    for (const Sample &s : samples()) {
        SCOPED_TRACE(s.reader.name);
        // Numbers the variants from 0 in failure messages, as it is raised after the check.
        int variants = 0;
        testsupport::forEachAttributeRemoved(s.xml, [&](QDomElement &e) {
            const QVector<QString> writes = testsupport::xmlRounds(s.reader.xml, e, 2);
            EXPECT_EQ(writes[1], writes[0]) << variants;
            ++variants;
        });
        // An element without attributes would never enter the callback and would pass unnoticed.
        EXPECT_GT(variants, 0);
    }
}
