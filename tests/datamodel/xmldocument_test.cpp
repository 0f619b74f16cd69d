// Loading XML from any source and saving it reproducibly.
#include "datamodel/mxmldocument.h"
#include "internal/qtcompat_p.h"
#include "support/samplefiles.h"
#include "support/xmlcompare.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// Exercises MXmlDocument::Load and MXmlDocument::Save with inputs built here and with sample files
// from disk. Refused inputs, given in tables with the exact message, must fail with a line and
// column, leave the document empty and take little memory; the limits on depth, attributes, nodes
// and size are tried at their edge or beyond. Accepted input must give the tree that
// QDomDocument::setContent builds, compared as text. Save is checked against literal layouts,
// against QDomDocument's own writer and by loading its output back, and must refuse nodes that XML
// cannot hold.
QByteArray repeated(const char *piece, int times)
{
    return QByteArray(piece).repeated(times);
}

// An entity of 50 KB referenced 50,000 times: 2.5 GB once expanded.
QByteArray oneEntityManyReferences()
{
    // The whole declaration ends at column 50029: 25 characters up to and with the opening quote,
    // 50,000 of text and four that close it. The error names that column, so the refusal comes
    // before any reference is reached.
    return "<!DOCTYPE a [<!ENTITY e \"" + repeated("x", 50000) + "\">]>\n<a>" +
           repeated("&e;", 50000) + "</a>";
}

// Ten levels of ten references each: 10^9 copies of "lol".
QByteArray billionLaughs()
{
    QByteArray dtd = "<!DOCTYPE a [\n<!ENTITY l0 \"lol\">\n";
    for (int i = 1; i < 10; ++i)
        dtd += "<!ENTITY l" + QByteArray::number(i) + " \"" +
               QByteArray("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">\n";
    return dtd + "]>\n<a>&l9;</a>";
}

// The name of a table case as a test name: letters and digits, the rest as '_'.
template <class Case> std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    // GoogleTest takes only letters, digits and underscores in such names, and each must be unique
    // in its suite: "nested 25000 deep" becomes nested_25000_deep, and two cases must not differ
    // in punctuation alone.
    return QString::fromLatin1(info.param.name)
        .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"))
        .toStdString();
}

// The highest resident size of the process so far, which never falls. The difference of two calls
// is thus the growth beyond the earlier peak, not the memory in use.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A start tag of `n` attributes a0 to a<n-1>, each of the value "v", opened and closed.
QByteArray manyAttributes(const char *tag, int n)
{
    // Names are numbered so that none repeats and the duplicate check stays out of play: for n = 2
    // they are a0 and a1.
    QByteArray bytes = QByteArray("<") + tag;
    for (int i = 0; i < n; ++i)
        bytes += " a" + QByteArray::number(i) + "='v'";
    return bytes + "/>";
}

struct Refused
{
    const char *name;
    QByteArray bytes;
    const char *error;
};

// The columns tell where the loader stops. Tags of 3 characters nested past 256 fail at the end of
// the 257th, 257 * 3 = 771. A tag with too many attributes is placed just before its opening
// bracket: after the 4 characters of an empty r element that is column 4. Of two faults the
// earlier in the text is reported, as with the undefined entity before the crowded tag.
const Refused refused[] = {
    {"nested 25000 deep", repeated("<a>", 25000) + repeated("</a>", 25000),
     "line 1, column 771: elements nested deeper than 256 levels"},
    {"one entity, many references", oneEntityManyReferences(),
     "line 1, column 50029: entity declarations are not accepted"},
    {"billion laughs", billionLaughs(), "line 12, column 2: entity declarations are not accepted"},
    {"document type", "<!DOCTYPE a>\n<a/>",
     "line 1, column 12: a document type declaration is not accepted"},
    {"duplicate attribute", "<a>\n<b Name='1' Name='2'/></a>",
     "line 2, column 22: attribute 'Name' redefined"},
    {"undefined entity", "<a>&nbsp;</a>", "line 1, column 9: entity 'nbsp' not declared"},
    {"undefined entity in attribute", "<a x='&foo;'/>",
     "line 1, column 11: entity 'foo' not declared"},
    {"control character in text", "<a>\x01</a>",
     "line 1, column 4: character U+0001 is not allowed in XML"},
    {"escape in attribute", "<a x='\x1b[2J'/>",
     "line 1, column 7: character U+001B is not allowed in XML"},
    {"reference to a control character", "<a>&#27;</a>",
     "line 1, column 8: invalid character reference"},
    {"truncated", "<CurveGroup Name=\"Boiler\"><TimeAxis",
     "line 1, column 35: premature end of document"},
    {"empty", "", "line 1, column 0: premature end of document"},
    {"tags do not match", "<a>\n  <b></a>", "line 2, column 9: opening and ending tag mismatch"},
    {"two document elements", "<a/><b/>", "line 1, column 8: extra content at end of document"},
    {"80000 attributes", manyAttributes("a", 80000),
     "line 1, column 0: an element holds more than 64 attributes"},
    {"65 attributes, the place of the tag", "<r>\n  <k/>" + manyAttributes("b", 65) + "</r>",
     "line 2, column 6: an element holds more than 64 attributes"},
    {"an error before the crowded tag", "<r>&nbsp;" + manyAttributes("b", 65) + "</r>",
     "line 1, column 9: entity 'nbsp' not declared"},
    {"a crowded tag after the document element", "<r/>" + manyAttributes("b", 65),
     "line 1, column 4: an element holds more than 64 attributes"},
    {"a crowded tag after a comment, an instruction and CDATA",
     "<r><!-- <x a='1'> --><?p <y b='2'> ?><![CDATA[<z c='3'>]]>" + manyAttributes("b", 99) +
         "</r>",
     "line 1, column 58: an element holds more than 64 attributes"},
};

class RefusedXml : public ::testing::TestWithParam<Refused>
{
};

TEST_P(RefusedXml, FailsWithThePlaceAndLeavesTheDocumentEmpty)
{
    QDomDocument doc;
    // Content from before, so that the empty document at the end shows that Load removed it.
    doc.appendChild(doc.createElement(QStringLiteral("Old")));
    QString error;
    const long before = peakKilobytes();
    EXPECT_FALSE(MXmlDocument::Load(GetParam().bytes, &doc, &error));
    // The input was built before the first reading, so only what parsing takes counts: 64 MB, far
    // below the 2.5 GB of the expanded entity.
    EXPECT_LT(peakKilobytes() - before, 64 * 1024) << "kilobytes taken while parsing";
    EXPECT_EQ(error.toStdString(), GetParam().error);
    EXPECT_TRUE(doc.firstChild().isNull());
}

INSTANTIATE_TEST_SUITE_P(Hostile, RefusedXml, ::testing::ValuesIn(refused), caseName<Refused>);

TEST(XmlLoad, AcceptsTheDeepestNesting)
{
    const int depth = MXmlDocument::MaxDepth;
    QDomDocument doc;
    QString error;
    ASSERT_TRUE(MXmlDocument::Load(repeated("<a>", depth) + repeated("</a>", depth), &doc, &error))
        << error.toStdString();
    int levels = 0;
    // Each element holds just the next, so following first children visits all levels; the
    // innermost has none and ends the loop.
    for (QDomNode n = doc.documentElement(); !n.isNull(); n = n.firstChild())
        ++levels;
    EXPECT_EQ(levels, depth);
}

// The attribute limit counts attributes, not the '=' of their values or of markup that holds no
// tag: comments, processing instructions, CDATA sections and end tags.
TEST(XmlLoad, AcceptsTheMostAttributesAndEqualsSignsElsewhere)
{
    // 200 signs are well above the 64 attributes allowed, so counting them in one of these places
    // would refuse the input.
    const QByteArray equals = repeated("=", 200);
    const QByteArray cases[] = {
        manyAttributes("a", MXmlDocument::MaxAttributes),
        "<a x='" + equals + "' y=\"" + equals + "\"/>",
        "<a><!-- " + equals + " --><?p " + equals + "?><![CDATA[" + equals + "]]>" + equals +
            "</a>",
    };
    for (const QByteArray &bytes : cases) {
        QDomDocument doc;
        QString error;
        EXPECT_TRUE(MXmlDocument::Load(bytes, &doc, &error)) << error.toStdString();
    }
    QDomDocument doc;
    ASSERT_TRUE(MXmlDocument::Load(cases[0], &doc, nullptr));
    EXPECT_EQ(doc.documentElement().attributes().count(), MXmlDocument::MaxAttributes);
}

// Nodes in the tree are counted: elements with their attributes (and the table of these, which
// costs more than the element), texts, comments. What the
// sink takes out counts no more, so a long stream of elements it takes is read whole.
struct NodeCase
{
    const char *name;
    QByteArray bytes;
    // Only the place: the test adds tooManyNodes to it. An empty text means that the load
    // succeeds.
    const char *error;
};

// What a tree of the most nodes may take; AddressSanitizer's red zones and quarantine about
// double it.
#if defined(__SANITIZE_ADDRESS__)
constexpr long treeKilobytes = 1600 * 1024;
#else
// Shared among 2,000,000 nodes this leaves about 419 bytes for each.
constexpr long treeKilobytes = 800 * 1024;
#endif

// The number is written out, so a change of MaxNodes must change this text and the columns in the
// table below.
const char tooManyNodes[] = "the document holds more than 2000000 nodes (elements, attributes, "
                            "texts, comments and processing instructions)";
const int mostNodes = int(MXmlDocument::MaxNodes);

// The root counts too: with 1,999,999 children the limit is met, with one more it is passed at the
// end of the last child, 3 + 4 * 2,000,000 = 8000003. With an attribute the place is 3 + 10 *
// 200,000, so each such element counts for ten nodes: 1 + 200,000 * 10 is the first sum above the
// limit. Five million elements fail at the same column as one too many, as loading stops there.
const NodeCase nodeCases[] = {
    {"the most nodes", "<r>" + repeated("<p/>", mostNodes - 1) + "</r>", ""},
    {"one element more", "<r>" + repeated("<p/>", mostNodes) + "</r>", "line 1, column 8000003: "},
    {"attributes and their tables count", "<r>" + repeated("<p x='1'/>", mostNodes / 2) + "</r>",
     "line 1, column 2000003: "},
    {"comments count", "<r>" + repeated("<!---->", mostNodes) + "</r>",
     "line 1, column 14000003: "},
    {"five million empty elements", "<r>" + repeated("<p/>", 5000000) + "</r>",
     "line 1, column 8000003: "},
};

class NodeLimit : public ::testing::TestWithParam<NodeCase>
{
};

TEST_P(NodeLimit, RefusesATreeOfMoreNodesWithThePlace)
{
    const NodeCase &c = GetParam();
    const std::string expected = *c.error ? std::string(c.error) + tooManyNodes : std::string();
    QDomDocument doc;
    QString error;
    const long before = peakKilobytes();
    EXPECT_EQ(MXmlDocument::Load(c.bytes, &doc, &error), expected.empty());
    EXPECT_EQ(error.toStdString(), expected);
    EXPECT_LT(peakKilobytes() - before, treeKilobytes) << "kilobytes taken";
}

INSTANTIATE_TEST_SUITE_P(Bounds, NodeLimit, ::testing::ValuesIn(nodeCases), caseName<NodeCase>);

TEST(XmlLoad, ElementsTheSinkTakesCountNoMore)
{
    QDomDocument doc;
    int taken = 0;
    const auto sink = [&taken](const QDomElement &e) {
        taken += e.tagName() == QLatin1String("p") ? 1 : 0;
        return e.tagName() == QLatin1String("p");
    };
    // Kept in the tree, these million elements would count ten nodes each and more, over five
    // times the limit; the load passes only if a taken element gives its nodes back.
    const QByteArray stream = "<r>" + repeated("<p x='1'><q/></p>", mostNodes / 2) + "</r>";
    QString error;
    EXPECT_TRUE(MXmlDocument::Load(stream, &doc, &error, sink)) << error.toStdString();
    EXPECT_EQ(taken, mostNodes / 2);
}

TEST(XmlLoad, RefusesMoreBytesThanTheLimitWithoutParsing)
{
    // Spaces alone are no document either, so the message about the size shows that this check
    // comes before the parser. The limit is 256 * 1024 * 1024 bytes.
    const QByteArray bytes(int(MXmlDocument::MaxSize) + 1, ' ');
    QDomDocument doc;
    doc.appendChild(doc.createElement(QStringLiteral("Old")));
    QString error;
    EXPECT_FALSE(MXmlDocument::Load(bytes, &doc, &error));
    EXPECT_EQ(error, QStringLiteral("the document holds 268435457 bytes, more than 268435456"));
    EXPECT_TRUE(doc.firstChild().isNull());
}

TEST(XmlLoad, NullDocumentFails)
{
    EXPECT_FALSE(MXmlDocument::Load("<a/>", nullptr, nullptr));
}

// Inputs that stored files hold, and the few corners of what they may hold.
const char *const accepted[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- note -->\n<a x=\"1\"/>\n",
    "<?xml version='1.0'?><a/>",
    "<?xml version='1.0' standalone='yes'?><a/>",
    "<a x='&lt;&amp;&gt;&quot;&apos;'>&#x41;&#66;&lt;tail</a>",
    "<a> <b/> middle <c/>\n  <d> </d></a>",
    "<a>one<!--c-->two<?pi data?>three</a>",
    "<a> <![CDATA[ kept <as> is ]]> <![CDATA[]]></a>",
    "<a>before&amp;after <b>in</b>\n after</a>",
    "<p:a xmlns:p='urn:x' p:x='1'><p:b/></p:a>",
    "\xef\xbb\xbf<a>Grad \xc2\xb0 \xe5\x8c\x97 \xf0\x9f\x98\x80</a>",
    "<a x='tab&#9;newline&#10;return&#13;'>return&#13;</a>",
    "<a>\xc2\x9b is allowed</a>",
};

// Two sources: the XML samples, and the files one level down in corpus directories whose names end
// in _xml. The second need not be UTF-8, so callers sort the list with isUtf8.
QList<QString> fixtureFiles()
{
    QList<QString> files;
    for (const QString &f :
         QDir(testsupport::samplePath(QString())).entryList({QStringLiteral("*.xml")}, QDir::Files))
        files << testsupport::samplePath(f);
    const QDir corpus(testsupport::sourcePath(QStringLiteral("fuzz/corpus")));
    for (const QString &d : corpus.entryList({QStringLiteral("*_xml")}, QDir::Dirs)) {
        for (const QString &f : QDir(corpus.filePath(d)).entryList(QDir::Files))
            files << corpus.filePath(d) + QLatin1Char('/') + f;
    }
    return files;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // An EXPECT, as ASSERT can't be used in a function that returns a value; the test fails but
    // goes on with empty bytes.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

bool isUtf8(const QByteArray &bytes)
{
    kelvora::internal::Utf8Decoder decoder;
    decoder.decode(bytes);
    return !decoder.hasError();
}

struct Sample
{
    QString path;
    QByteArray bytes;
};

// The saved samples in UTF-8; a fuzz seed may hold other bytes, which the DOM parser lets pass.
QList<Sample> utf8Samples()
{
    QList<Sample> samples;
    for (const QString &path : fixtureFiles()) {
        const QByteArray bytes = fileBytes(path);
        if (isUtf8(bytes))
            samples.append({path, bytes});
    }
    return samples;
}

// The tree built must be the one QDomDocument::setContent builds for the same input.
void expectSameTreeAsDom(const QByteArray &bytes, const std::string &what)
{
    // An ASSERT in this helper leaves the helper alone, so the loops that call it go on with the
    // next input.
    QDomDocument dom;
    ASSERT_TRUE(dom.setContent(bytes)) << what;
    QDomDocument doc;
    QString error;
    ASSERT_TRUE(MXmlDocument::Load(bytes, &doc, &error)) << what << ": " << error.toStdString();
    EXPECT_EQ(testsupport::nodeOutline(doc).toStdString(),
              testsupport::nodeOutline(dom).toStdString())
        << what;
}

// Qt 5's DOM parser keeps standalone='no' in the declaration and Qt 6's drops it; the loader
// keeps it on both, so that a file reads and saves the same whichever Qt the host has.
TEST(XmlLoad, KeepsAStandaloneNoDeclaration)
{
    QDomDocument doc;
    ASSERT_TRUE(MXmlDocument::Load("<?xml version='1.0' encoding='UTF-8' standalone='no'?><a/>",
                                   &doc, nullptr));
    // In the outline the number is the DOM node type: 9 the document, 7 a processing instruction,
    // 1 an element. Qt holds the XML declaration as a processing instruction named xml, which is
    // why standalone shows up there.
    EXPECT_EQ(
        testsupport::nodeOutline(doc).toStdString(),
        "9 #document []\n  7 xml [version='1.0' encoding='UTF-8' standalone='no']\n  1 a []\n");
}

TEST(XmlLoad, BuildsTheTreeOfTheDomParser)
{
    for (const char *xml : accepted)
        expectSameTreeAsDom(xml, xml);
}

TEST(XmlLoad, BuildsTheTreeOfTheDomParserForTheSavedSamples)
{
    const QList<Sample> samples = utf8Samples();
    // Guards against a wrong sample path: with no files the loop would pass without testing a
    // thing.
    ASSERT_GE(samples.size(), 10);
    for (const Sample &s : samples)
        expectSameTreeAsDom(s.bytes, s.path.toStdString());
}

TEST(XmlLoad, RefusesSeedsThatAreNotUtf8)
{
    for (const QString &path : fixtureFiles()) {
        const QByteArray bytes = fileBytes(path);
        QDomDocument doc;
        QString error;
        if (!isUtf8(bytes)) {
            EXPECT_FALSE(MXmlDocument::Load(bytes, &doc, &error)) << path.toStdString();
        }
    }
}

// Where XML prescribes normalising line ends the DOM parser keeps the raw characters.
TEST(XmlLoad, NormalisesLineEnds)
{
    QDomDocument doc;
    ASSERT_TRUE(MXmlDocument::Load("<a x='1\r\n2'>3\r\n4\r5</a>", &doc, nullptr));
    // In the attribute the carriage return and line feed first become one line feed and then one
    // space, not two. In text that pair and a lone carriage return each become one line feed.
    EXPECT_EQ(doc.documentElement().attribute(QStringLiteral("x")), QStringLiteral("1 2"));
    EXPECT_EQ(doc.documentElement().text(), QStringLiteral("3\n4\n5"));
}

// The sink sees each element complete, children before their parent, with its ancestors in
// the tree; what it takes is not in the document, what it leaves is.
TEST(XmlLoad, HandsEachCompleteElementToTheSink)
{
    QStringList seen;
    const auto sink = [&seen](const QDomElement &e) {
        seen << e.tagName() + QLatin1Char('<') + e.parentNode().nodeName() + QLatin1Char(':') +
                    QString::number(e.childNodes().count());
        return e.tagName() == QLatin1String("p");
    };
    QDomDocument doc;
    ASSERT_TRUE(
        MXmlDocument::Load("<g><c><p x='1'/><p x='2'/></c><c/><k>t</k></g>", &doc, nullptr, sink));
    // The first c shows 0 children since both its p were taken before it was complete; g shows 3,
    // the two c and k, as none of them was taken.
    EXPECT_EQ(seen, QStringList({QStringLiteral("p<c:0"), QStringLiteral("p<c:0"),
                                 QStringLiteral("c<g:0"), QStringLiteral("c<g:0"),
                                 QStringLiteral("k<g:1"), QStringLiteral("g<#document:3")}));
    QByteArray bytes;
    ASSERT_TRUE(MXmlDocument::Save(doc, &bytes, nullptr, -1));
    EXPECT_EQ(bytes, QByteArray("<g><c/><c/><k>t</k></g>"));

    QString error;
    EXPECT_FALSE(MXmlDocument::Load("<g><p/><p x='1' x='2'/></g>", &doc, &error, sink));
    EXPECT_EQ(error, QStringLiteral("line 1, column 23: attribute 'x' redefined"));
    EXPECT_TRUE(doc.isNull());
}

QString saved(const QDomDocument &doc, int indent)
{
    QByteArray bytes;
    QString error;
    EXPECT_TRUE(MXmlDocument::Save(doc, &bytes, &error, indent)) << error.toStdString();
    return QString::fromUtf8(bytes);
}

// A document with every kind of node that Save writes; attributes are added out of order.
QDomDocument everyKindOfNode()
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version='1.0' encoding='UTF-8'")));
    doc.appendChild(doc.createComment(QStringLiteral(" saved ")));
    QDomElement tank = doc.createElement(QStringLiteral("Tank"));
    doc.appendChild(tank);
    tank.setAttribute(QStringLiteral("Zeta"), QStringLiteral("z"));
    // Holds characters that need care in an attribute: quotes, markup characters, the end mark of
    // CDATA, and white space that loading would turn into plain spaces if it were written raw.
    tank.setAttribute(QStringLiteral("Alpha"), QStringLiteral("a \"q\" <&> ]]> \n\t\r'"));
    tank.setAttribute(QStringLiteral("Mid"), QString(QChar(0xB0)));
    QDomElement level = doc.createElement(QStringLiteral("Level"));
    tank.appendChild(level);
    level.appendChild(doc.createTextNode(QStringLiteral("3 < 4 & ]]> \"\r")));
    QDomElement mode = doc.createElement(QStringLiteral("Mode"));
    tank.appendChild(mode);
    mode.appendChild(doc.createElement(QStringLiteral("Auto")));
    // Ends in a hyphen, which must not touch the closing mark of the comment; the layouts expect a
    // space between.
    tank.appendChild(doc.createComment(QStringLiteral("end-")));
    tank.appendChild(doc.createProcessingInstruction(QStringLiteral("app"), QStringLiteral("run")));
    QDomElement data = doc.createElement(QStringLiteral("Data"));
    tank.appendChild(data);
    // The text holds the end mark of its own section, so it has to be split over two sections, the
    // first ending after "]]".
    data.appendChild(doc.createCDATASection(QStringLiteral("x]]>y")));
    return doc;
}

struct Layout
{
    int indent;
    const char *xml;
};

// The indent changes only the white space around nodes. An element with text alone stays on one
// line, and a processing instruction starts at the margin whatever its depth. With -1 the
// declaration, comments and instructions still end in a line break.
const Layout layouts[] = {
    {1, "<?xml version='1.0' encoding='UTF-8'?>\n"
        "<!-- saved -->\n"
        "<Tank Alpha=\"a &quot;q&quot; &lt;&amp;> ]]&gt; &#xa;&#x9;&#xd;'\" Mid=\"\xc2\xb0\" "
        "Zeta=\"z\">\n"
        " <Level>3 &lt; 4 &amp; ]]&gt; \"&#xd;</Level>\n"
        " <Mode>\n"
        "  <Auto/>\n"
        " </Mode>\n"
        " <!--end- -->\n"
        "<?app run?>\n"
        " <Data><![CDATA[x]]]]><![CDATA[>y]]></Data>\n"
        "</Tank>\n"},
    {4, "<?xml version='1.0' encoding='UTF-8'?>\n"
        "<!-- saved -->\n"
        "<Tank Alpha=\"a &quot;q&quot; &lt;&amp;> ]]&gt; &#xa;&#x9;&#xd;'\" Mid=\"\xc2\xb0\" "
        "Zeta=\"z\">\n"
        "    <Level>3 &lt; 4 &amp; ]]&gt; \"&#xd;</Level>\n"
        "    <Mode>\n"
        "        <Auto/>\n"
        "    </Mode>\n"
        "    <!--end- -->\n"
        "<?app run?>\n"
        "    <Data><![CDATA[x]]]]><![CDATA[>y]]></Data>\n"
        "</Tank>\n"},
    {-1, "<?xml version='1.0' encoding='UTF-8'?>\n"
         "<!-- saved -->\n"
         "<Tank Alpha=\"a &quot;q&quot; &lt;&amp;> ]]&gt; &#xa;&#x9;&#xd;'\" Mid=\"\xc2\xb0\" "
         "Zeta=\"z\">"
         "<Level>3 &lt; 4 &amp; ]]&gt; \"&#xd;</Level><Mode><Auto/></Mode><!--end- -->\n"
         "<?app run?>\n"
         "<Data><![CDATA[x]]]]><![CDATA[>y]]></Data></Tank>"},
};

class SavedLayout : public ::testing::TestWithParam<Layout>
{
};

TEST_P(SavedLayout, WritesAttributesByNameInTheDomLayout)
{
    EXPECT_EQ(saved(everyKindOfNode(), GetParam().indent).toStdString(), GetParam().xml);
}

INSTANTIATE_TEST_SUITE_P(Indents, SavedLayout, ::testing::ValuesIn(layouts));

void keepOneAttribute(QDomElement e)
{
    // Removes from the document itself, since a copied QDomElement refers to the same node. The
    // map shrinks at each step, so item 0 is asked for anew; which attribute remains does not
    // matter, as both writers get the same tree.
    while (e.attributes().count() > 1)
        e.removeAttribute(e.attributes().item(0).nodeName());
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        keepOneAttribute(c);
}

// With one attribute per element the order cannot differ: the bytes must be those of
// QDomDocument::toByteArray, for the shipped samples stripped down to one attribute.
TEST(XmlSave, MatchesTheDomWriterWhereOrderCannotDiffer)
{
    for (const Sample &s : utf8Samples()) {
        const std::string path = s.path.toStdString();
        QDomDocument doc;
        ASSERT_TRUE(MXmlDocument::Load(s.bytes, &doc, nullptr)) << path;
        keepOneAttribute(doc.documentElement());
        for (int indent : {-1, 0, 1, 2}) {
            EXPECT_EQ(saved(doc, indent).toStdString(), doc.toByteArray(indent).toStdString())
                << path << " indent " << indent;
        }
    }
}

TEST(XmlSave, SavedSamplesLoadBackToTheSameTree)
{
    for (const Sample &s : utf8Samples()) {
        const std::string path = s.path.toStdString();
        QDomDocument doc;
        ASSERT_TRUE(MXmlDocument::Load(s.bytes, &doc, nullptr)) << path;
        QDomDocument again;
        QString error;
        // Saved with an indent, so the test also shows that the white space added between elements
        // does not come back as text nodes.
        ASSERT_TRUE(MXmlDocument::Load(saved(doc, 1).toUtf8(), &again, &error))
            << path << ": " << error.toStdString();
        EXPECT_EQ(testsupport::nodeOutline(again), testsupport::nodeOutline(doc)) << path;
    }
}

struct Unsavable
{
    const char *name;
    void (*damage)(QDomDocument &doc, QDomElement &root);
    const char *error;
};

const Unsavable unsavable[] = {
    {"escape in attribute",
     [](QDomDocument &, QDomElement &root) {
         root.setAttribute(QStringLiteral("Name"), QStringLiteral("a\x1b[2Jb"));
     },
     "attribute 'Name' of <Root> holds U+001B, which XML cannot carry"},
    // The name is shown escaped: an escape character, then the six characters "\u001b".
    {"escape and an escape's text in an attribute's name",
     [](QDomDocument &, QDomElement &root) {
         // The backslash is doubled in the message, so that a real escape character and the text
         // that looks like its escaped form stay apart.
         root.setAttribute(QStringLiteral("a\x1b\\u001b"), QStringLiteral("\x1b"));
     },
     R"(attribute 'a\u001b\\u001b' of <Root> holds U+001B, which XML cannot carry)"},
    {"null character in text",
     [](QDomDocument &doc, QDomElement &root) {
         root.appendChild(doc.createTextNode(QString(QChar(0))));
     },
     "text in <Root> holds U+0000, which XML cannot carry"},
    {"unpaired surrogate in comment",
     [](QDomDocument &doc, QDomElement &root) {
         // Half of a surrogate pair is no character and has no UTF-8 form.
         root.appendChild(doc.createComment(QString(QChar(0xD800))));
     },
     "comment in <Root> holds U+D800, which XML cannot carry"},
    {"U+FFFF in CDATA",
     [](QDomDocument &doc, QDomElement &root) {
         root.appendChild(doc.createCDATASection(QString(QChar(0xFFFF))));
     },
     "CDATA section in <Root> holds U+FFFF, which XML cannot carry"},
    {"other encoding declared",
     [](QDomDocument &doc, QDomElement &root) {
         // Save writes UTF-8, so a reader that followed this declaration would decode the bytes
         // wrongly.
         doc.insertBefore(
             doc.createProcessingInstruction(QStringLiteral("xml"),
                                             QStringLiteral("version='1.0' encoding='ISO-8859-1'")),
             root);
     },
     "the XML declaration names an encoding other than UTF-8"},
    {"entity reference",
     [](QDomDocument &doc, QDomElement &root) {
         // Type 5 is a DOM entity reference. Load refuses an undeclared nbsp, so a file with one
         // could not be read back.
         root.appendChild(doc.createEntityReference(QStringLiteral("nbsp")));
     },
     "a node of type 5 in <Root> cannot be saved"},
};

class UnsavableXml : public ::testing::TestWithParam<Unsavable>
{
};

TEST_P(UnsavableXml, FailsWithoutWritingNamingTheNode)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("Root"));
    doc.appendChild(root);
    GetParam().damage(doc, root);
    // Old content that must be gone afterwards, so that a failed save cannot be taken for earlier
    // output.
    QByteArray bytes = "old";
    QString error;
    EXPECT_FALSE(MXmlDocument::Save(doc, &bytes, &error));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_EQ(error.toStdString(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Unsavable, UnsavableXml, ::testing::ValuesIn(unsavable),
                         caseName<Unsavable>);

TEST(XmlSave, WritesAnEmptyDocumentAsNothingAndRefusesANullTarget)
{
    // The helper also expects success here: an empty document is no error. A null target is one,
    // even with nothing to write.
    EXPECT_EQ(saved(QDomDocument(), 1), QString());
    EXPECT_FALSE(MXmlDocument::Save(QDomDocument(), nullptr, nullptr));
}

} // namespace
