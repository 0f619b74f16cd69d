// The attribute reading that the stored definitions refusing unknown attributes share: which
// attributes are unknown, the line an element starts on, and the reader that keeps the first
// problem of an element.
#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <QStringList>
#include <cctype>
#include <gtest/gtest.h>
#include <string>

#include "internal/xmlattributes_p.h"

namespace {

using kelvora::internal::AttributeReader;

// Runs small XML texts through the attribute helpers and compares the messages, lines and values
// that come out. Most tests are tables: each row holds a readable name, the XML and the expected
// result, and the name is turned into a valid test name here. The reader tests bind an
// AttributeReader to a Target, read its attributes in one fixed order, and then look at either the
// problem the reader kept or the values the target received. That order matters, since only the
// first problem is kept.
std::string testName(const char *text)
{
    std::string name = text;
    for (char &c : name) {
        // GoogleTest takes only letters, digits and underscores in parameter names, so "flag not 0
        // or 1" becomes "flag_not_0_or_1". The cast is needed because isalnum() is undefined for
        // negative char values. Two rows whose names differ only in punctuation would get the same
        // test name, which GoogleTest refuses.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

// The caller supplies the document and keeps it alive while it uses the element.
QDomElement elementOf(QDomDocument &doc, const char *xml)
{
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and so
    // compile only in functions returning void. After a parse failure the test goes on with
    // whatever root element the document has.
    EXPECT_TRUE(doc.setContent(QByteArray(xml)));
    return doc.documentElement();
}

struct UnknownCase
{
    const char *name;
    const char *xml;
    // Empty when every attribute is known.
    const char *message;
};

// Names are compared with case, so 'name' is unknown although 'Name' is known. The sorted list
// puts capitals before small letters, hence 'Beta', 'Zeta', 'alpha' and not the order of the XML.
const UnknownCase unknownCases[] = {
    {"none", "<E Name=\"a\" Limit=\"1\"/>", ""},
    {"no attributes", "<E/>", ""},
    {"one", "<E Name=\"a\" Limt=\"1\"/>", "unknown attribute 'Limt'"},
    {"several sorted", "<E Zeta=\"1\" Name=\"a\" alpha=\"2\" Beta=\"3\"/>",
     "unknown attributes 'Beta', 'Zeta', 'alpha'"},
    {"case differs", "<E name=\"a\"/>", "unknown attribute 'name'"},
};

class UnknownAttributes : public ::testing::TestWithParam<UnknownCase>
{
};

TEST_P(UnknownAttributes, ListsWhatIsNotKnown)
{
    QDomDocument doc;
    const QDomElement e = elementOf(doc, GetParam().xml);
    const QStringList known = {QStringLiteral("Name"), QStringLiteral("Limit")};
    EXPECT_EQ(kelvora::internal::unknownAttributes(e, known).toStdString(),
              std::string(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(Elements, UnknownAttributes, ::testing::ValuesIn(unknownCases),
                         [](const ::testing::TestParamInfo<UnknownCase> &info) {
                             return testName(info.param.name);
                         });

struct LineCase
{
    const char *name;
    const char *xml;
    // 0 means the root element, 1 its first child element, 2 the second. Deeper elements are not
    // counted: with two B inside the first A, ordinal 2 is still the second A.
    int ordinal;
    // Counted from 1; 0 means that there is no such element or that the text is not XML.
    qint64 line;
};

const LineCase lineCases[] = {
    {"root", "<?xml version=\"1.0\"?>\n\n<R>\n<A/>\n</R>\n", 0, 3},
    {"first child", "<R>\n<A/>\n<A/>\n</R>\n", 1, 2},
    {"second child", "<R>\n<A/>\n\n<A/>\n</R>\n", 2, 4},
    {"start tag spanning lines", "<R>\n<A\n  x=\"1\"\n  y=\"2\"/>\n<A\n z=\"3\"/>\n</R>\n", 2, 5},
    {"grandchildren not counted", "<R>\n<A>\n<B/>\n<B/>\n</A>\n<A/>\n</R>\n", 2, 6},
    {"CRLF line ends", "<R>\r\n<A/>\r\n<A\r\n x=\"1\"/>\r\n</R>\r\n", 2, 3},
    {"two on one line", "<R><A/><A\n x=\"1\"/></R>", 2, 1},
    {"no such child", "<R>\n<A/>\n</R>\n", 2, 0},
    {"not XML", "", 1, 0},
};

class ElementLine : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(ElementLine, IsWhereTheStartTagBegins)
{
    EXPECT_EQ(kelvora::internal::elementLine(QByteArray(GetParam().xml), GetParam().ordinal),
              GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Documents, ElementLine, ::testing::ValuesIn(lineCases),
                         [](const ::testing::TestParamInfo<LineCase> &info) {
                             return testName(info.param.name);
                         });

struct NumberCase
{
    double value;
    const char *text;
};

TEST(NumberText, IsTheShortestTextThatReadsBack)
{
    const NumberCase cases[] = {{0.1, "0.1"},      {1.0, "1"},   {-2.5, "-2.5"},
                                {1e21, "1e+21"},   {0.3, "0.3"}, {1.0 / 3.0, "0.3333333333333333"},
                                {65535.0, "65535"}};
    for (const NumberCase &c : cases) {
        const QString text = kelvora::internal::numberText(c.value);
        EXPECT_EQ(text.toStdString(), std::string(c.text));
        EXPECT_EQ(text.toDouble(), c.value) << c.text;
    }
}

// A target with a setter of each kind the reader hands values to.
class Target
{
public:
    enum Color
    {
        Red,
        Green
    };

    // On an unknown name it returns false and leaves *color as it was; the reader turns that false
    // into the "is unknown" problem.
    static bool colorFromName(const QString &name, Color *color)
    {
        if (name != QLatin1String("Red") && name != QLatin1String("Green"))
            return false;
        *color = name == QLatin1String("Red") ? Red : Green;
        return true;
    }

    void setLevel(double v) { level = v; }
    void setCount(int v) { count = v; }
    void setDelay(qint64 v) { delay = v; }
    void setOn(bool v) { on = v; }
    void setColor(Color v) { color = v; }

    QString name = QStringLiteral("t1");
    // The -1 values appear in none of the XML below, so a member still at -1 shows that its setter
    // was not called.
    double level = -1.0;
    int count = -1;
    qint64 delay = -1;
    bool on = false;
    Color color = Red;
};

// The reader supplies only the part about the attribute, such as "Level is missing"; this function
// puts in front which object it belongs to, giving "target 't1': Level is missing".
QString targetProblem(const Target &target, const QString &what)
{
    return QStringLiteral("target '%1': %2").arg(target.name, what);
}

struct ReaderCase
{
    const char *name;
    const char *xml;
    const char *problem;
};

const ReaderCase readerCases[] = {
    {"all read", "<T Level=\"2.5\" Count=\"7\" Delay=\"1500\" On=\"1\" Color=\"Green\"/>", ""},
    {"missing required", "<T Count=\"7\"/>", "target 't1': Level is missing"},
    {"optional absent", "<T Level=\"1\"/>", ""},
    {"first problem kept", "<T Level=\"x\" Count=\"1.5\" Color=\"Blue\"/>",
     "target 't1': Level 'x' is not a number"},
    {"missing before malformed", "<T Count=\"y\"/>", "target 't1': Level is missing"},
    {"not an integer", "<T Level=\"1\" Count=\"1.5\"/>",
     "target 't1': Count '1.5' is not an integer"},
    {"delay not whole", "<T Level=\"1\" Delay=\"2s\"/>",
     "target 't1': Delay '2s' is not a whole number of ms"},
    {"flag not 0 or 1", "<T Level=\"1\" On=\"true\"/>",
     "target 't1': On 'true' is neither 0 nor 1"},
    {"unknown enumerator", "<T Level=\"1\" Color=\"Blue\"/>",
     "target 't1': Color 'Blue' is unknown"},
    {"empty number", "<T Level=\"\"/>", "target 't1': Level '' is not a number"},
};

class Reader : public ::testing::TestWithParam<ReaderCase>
{
};

// The order of these calls decides which problem comes first, so changing it changes the expected
// messages. Level is the one required attribute; the absence of the others is no problem.
void readAll(AttributeReader<Target> &reader)
{
    reader.readDouble("Level", &Target::setLevel, true);
    reader.readInt("Count", &Target::setCount, false);
    reader.readDelay("Delay", &Target::setDelay);
    reader.readBool("On", &Target::setOn);
    reader.readEnum("Color", Target::colorFromName, &Target::setColor, false);
}

// With Level="x", Count="1.5" and Color="Blue" three reads fail, and the message is still the one
// about Level, which is read first.
TEST_P(Reader, KeepsTheFirstProblem)
{
    QDomDocument doc;
    const QDomElement e = elementOf(doc, GetParam().xml);
    Target target;
    AttributeReader<Target> reader(e, target, targetProblem);
    readAll(reader);
    EXPECT_EQ(reader.problem().toStdString(), std::string(GetParam().problem));
}

INSTANTIATE_TEST_SUITE_P(Elements, Reader, ::testing::ValuesIn(readerCases),
                         [](const ::testing::TestParamInfo<ReaderCase> &info) {
                             return testName(info.param.name);
                         });

// A problem does not stop the reading: Count 'x' fails and leaves count at -1, yet Delay, On and
// Color after it still reach the target. A caller must therefore look at problem() before it uses
// the target.
TEST(Reader, HandsWhatParsesToTheTargetAndLeavesTheRest)
{
    QDomDocument doc;
    const QDomElement e =
        elementOf(doc, "<T Level=\"2.5\" Count=\"x\" Delay=\"1500\" On=\"1\" Color=\"Green\"/>");
    Target target;
    AttributeReader<Target> reader(e, target, targetProblem);
    readAll(reader);
    EXPECT_EQ(target.level, 2.5);
    EXPECT_EQ(target.count, -1);
    EXPECT_EQ(target.delay, 1500);
    EXPECT_TRUE(target.on);
    EXPECT_EQ(target.color, Target::Green);
}

TEST(Reader, TextIsNullOnlyWhenAbsent)
{
    QDomDocument doc;
    const QDomElement e = elementOf(doc, "<T Message=\"\"/>");
    Target target;
    AttributeReader<Target> reader(e, target, targetProblem);
    // An attribute that is present but empty gives an empty, non-null string and satisfies the
    // requirement.
    EXPECT_FALSE(reader.text("Message", true).isNull());
    EXPECT_TRUE(reader.text("Area", false).isNull());
    // Checked before the next read, because the absent optional Area must leave no problem while
    // the absent required Field does.
    EXPECT_TRUE(reader.problem().isEmpty());
    EXPECT_TRUE(reader.text("Field", true).isNull());
    EXPECT_EQ(reader.problem().toStdString(), "target 't1': Field is missing");
}

} // namespace
