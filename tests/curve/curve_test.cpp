// Curves, their points and curve groups: ownership, lookups and the curve's two forms.
#include "curve/mbasecurve.h"
#include "curve/mbasecurvegroup.h"
#include "curve/mbasecurvepoint.h"
#include "persisttest.h"
#include "support/streambytes.h"
#include "support/xmlcompare.h"

#include <gtest/gtest.h>
#include <memory>

using curvetest::readStream;
using curvetest::streamOf;
using curvetest::xmlOf;
using testsupport::StreamBytes;

namespace {

// Covers who owns the points of a curve and the curves of a group, how lookups treat bad indexes
// and null entries, and what the stream and XML forms keep. The helpers build heap-allocated
// points and curves, and xs turns a curve's point list into plain numbers for comparison.
// CountedCurve reports its destruction through a counter, which shows when a group deletes its
// curves. Curve settings are persisted and points are not, while a group writes little more than
// its tag name.
MBaseCurvePoint *point(double x, bool valid = true)
{
    auto *p = new MBaseCurvePoint;
    p->x = x;
    p->valid = valid;
    return p;
}

// A null entry is shown as -1, so its position can be checked as well. Points used with this
// helper should therefore not have -1 as their x.
QList<double> xs(const MBaseCurve &c)
{
    QList<double> out;
    for (const MBaseCurvePoint *p : c.valueList)
        out.append(p ? p->x : -1.0);
    return out;
}

// A curve of client code that counts its destructions.
struct CountedCurve : MBaseCurve
{
    // The counter must outlive the curve, because the destructor writes through the pointer. The
    // curve isn't added to the group here; the tests append it to curveList themselves.
    CountedCurve(MBaseCurveGroup *g, const QString &n, int *deaths) : MBaseCurve(g), deaths(deaths)
    {
        name = n;
    }
    ~CountedCurve() override { ++*deaths; }
    int *deaths;
};

// The caller owns the result. The three integers are chosen to lose information in the stream: 200
// doesn't fit a signed byte, 70000 doesn't fit 16 bits, and -1 loses its sign.
MBaseCurve *settingsCurve()
{
    auto *c = new MBaseCurve(nullptr);
    c->name = QStringLiteral("Flow");
    c->pointStyle = 200;
    c->pointSize = 70000;
    c->interval = -1;
    c->lineColor = QColor(0x10, 0x20, 0x30);
    c->focusColor = QColor(0x40, 0x50, 0x60);
    return c;
}

} // namespace

TEST(Curve, StartsWithDefaultsAndInitKeepsPointsAndGroup)
{
    MBaseCurveGroup g;
    MBaseCurve c(&g);
    EXPECT_EQ(c.name, QStringLiteral("default curve"));
    EXPECT_EQ(c.interval, 5);
    EXPECT_EQ(c.pointStyle, 0);
    EXPECT_EQ(c.pointSize, 12);
    EXPECT_EQ(c.index, -1);
    EXPECT_EQ(c.lineColor, QColor(Qt::red));
    EXPECT_EQ(c.focusColor, QColor(Qt::blue));
    // Passing a group to the constructor only stores the pointer. The group doesn't list the curve
    // and so won't delete it.
    EXPECT_EQ(g.CurveNum(), 0);

    c.AddValue(point(1));
    c.name = QStringLiteral("x");
    c.index = 4;
    // Init resets the settings, including the index, but must leave the point and the group
    // pointer alone.
    c.Init();
    EXPECT_EQ(c.name, QStringLiteral("default curve"));
    EXPECT_EQ(c.index, -1);
    EXPECT_EQ(c.ValueNum(), 1);
    EXPECT_EQ(c.group, &g);
}

TEST(Curve, AddValueIgnoresNullAndClearInvalidKeepsOrder)
{
    MBaseCurve c(nullptr);
    c.AddValue(nullptr);
    EXPECT_EQ(c.ValueNum(), 0);
    c.AddValue(point(1));
    c.AddValue(point(2, false));
    c.AddValue(point(3, false));
    // Appended straight to the list, since AddValue would drop a null.
    c.valueList.append(nullptr);
    c.AddValue(point(4));
    c.ClearInvalidValue();
    // Both neighbouring invalid points go, so removing one must not skip the next. The null entry
    // isn't an invalid point and stays, shown as -1 between 1 and 4.
    EXPECT_EQ(xs(c), (QList<double>{1, -1, 4}));
    c.ClearAllValue();
    EXPECT_EQ(c.ValueNum(), 0);
}

TEST(Curve, ValueAtOutsideTheListIsNull)
{
    MBaseCurve c(nullptr);
    MBaseCurvePoint *p = point(7);
    c.AddValue(p);
    EXPECT_EQ(c.ValueAt(0), p);
    // Covers both sides of a one-entry list, the first index past its end, and a very large one.
    for (int i : {-1, 1, 1 << 30})
        EXPECT_EQ(c.ValueAt(i), nullptr) << i;
}

TEST(Curve, CopiesOwnDuplicatesOfThePoints)
{
    MBaseCurveGroup g;
    MBaseCurve a(&g);
    a.name = QStringLiteral("A");
    a.index = 3;
    a.AddValue(point(1));
    a.valueList.append(nullptr);
    a.AddValue(point(2, false));

    MBaseCurve copy(a);
    EXPECT_EQ(copy.name, QStringLiteral("A"));
    EXPECT_EQ(copy.index, 3);
    // The copy points to the same group, although its points are its own.
    EXPECT_EQ(copy.group, &g);
    EXPECT_EQ(xs(copy), xs(a));
    EXPECT_NE(copy.ValueAt(0), a.ValueAt(0));
    EXPECT_FALSE(copy.ValueAt(2)->valid);

    MBaseCurve b(nullptr);
    b.AddValue(point(9));
    // The point 9 that b held before is replaced, not added to: b ends up with the three entries
    // of a, the null one included.
    b = a;
    EXPECT_EQ(xs(b), xs(a));
    EXPECT_NE(b.ValueAt(0), a.ValueAt(0));

    MBaseCurve &self = b;
    b = self;
    // Self-assignment must not delete the points before they are duplicated.
    EXPECT_EQ(xs(b), (QList<double>{1, -1, 2}));
}

TEST(Curve, StreamKeepsTheLowBitsAndExtendsAsStored)
{
    std::unique_ptr<MBaseCurve> c(settingsCurve());
    for (int version : testsupport::streamVersions) {
        // 200 is stored as the byte 0xc8, 70000 - 65536 leaves 4464, and -1 becomes 0xffff.
        const QByteArray expected = StreamBytes(version)
                                        .str(QStringLiteral("Flow"))
                                        .i8(0xc8)
                                        .i16(4464)
                                        .i16(0xffff)
                                        .str(QStringLiteral("#102030"))
                                        .str(QStringLiteral("#405060"))
                                        .bytes();
        EXPECT_EQ(testsupport::hex(streamOf(*c, version)), testsupport::hex(expected));

        MBaseCurve back(nullptr);
        readStream(back, expected, version);
        EXPECT_EQ(back.name, QStringLiteral("Flow"));
        // The two narrow fields are extended differently: the style byte is signed, so 0xc8 gives
        // 200 - 256 = -56, while the interval is unsigned, so 0xffff gives 65535.
        EXPECT_EQ(back.pointStyle, -56);
        EXPECT_EQ(back.pointSize, 4464);
        EXPECT_EQ(back.interval, 65535);
        EXPECT_EQ(back.lineColor, QColor(0x10, 0x20, 0x30));
        EXPECT_EQ(back.focusColor, QColor(0x40, 0x50, 0x60));
    }
}

TEST(Curve, XmlAttributesAndReadBack)
{
    std::unique_ptr<MBaseCurve> c(settingsCurve());
    // The added point must not appear in the XML, and the curve read back has no points.
    c->AddValue(point(1));
    QDomElement e = xmlOf(*c);
    EXPECT_TRUE(testsupport::sameTree(
        QStringLiteral("<Curve Name='Flow' PointStyle='200' PointSize='70000' Interval='-1' "
                       "LineColor='#102030' FocusColor='#405060'/>"),
        e));

    MBaseCurve back(nullptr);
    back.ReadXml(&e);
    EXPECT_EQ(back.pointStyle, 200);
    EXPECT_EQ(back.pointSize, 70000);
    EXPECT_EQ(back.interval, -1);
    EXPECT_EQ(back.focusColor, QColor(0x40, 0x50, 0x60));
    EXPECT_EQ(back.ValueNum(), 0);
}

TEST(Curve, ElementWithoutAttributesReadsEmptyZeroAndInvalid)
{
    MBaseCurve c(nullptr);
    // The reader doesn't check the tag name, so <Other> is accepted. 'x12' isn't a number and
    // gives 0, as a missing attribute does, instead of the default 12.
    QDomElement e = testsupport::parseElement(QStringLiteral("<Other PointSize='x12'/>"));
    c.ReadXml(&e);
    EXPECT_TRUE(c.name.isEmpty());
    EXPECT_EQ(c.pointStyle, 0);
    EXPECT_EQ(c.pointSize, 0);
    EXPECT_EQ(c.interval, 0);
    EXPECT_FALSE(c.lineColor.isValid());
    EXPECT_FALSE(c.focusColor.isValid());
}

TEST(Curve, TruncatedStreamLeavesAUsableCurve)
{
    std::unique_ptr<MBaseCurve> c(settingsCurve());
    const QByteArray full = streamOf(*c, QDataStream::Qt_4_8);
    // Cuts the stream at each length short of the full one, and a curve read from the rest must
    // still be able to write itself.
    for (int n = 0; n < full.size(); ++n) {
        MBaseCurve back(nullptr);
        readStream(back, full.left(n), QDataStream::Qt_4_8);
        EXPECT_FALSE(streamOf(back, QDataStream::Qt_4_8).isEmpty());
    }
}

TEST(Curve, NullArgumentsChangeNothing)
{
    std::unique_ptr<MBaseCurve> c(settingsCurve());
    c->ReadData(0, nullptr);
    c->WriteData(0, nullptr);
    c->ReadXml(nullptr);
    c->WriteXml(nullptr);
    EXPECT_EQ(c->name, QStringLiteral("Flow"));
}

TEST(CurveGroup, StartsWithDefaults)
{
    MBaseCurveGroup g;
    EXPECT_EQ(g.name, QStringLiteral("CurveGroup"));
    EXPECT_EQ(g.font.pointSize(), 20);
    EXPECT_EQ(g.color, QColor(Qt::red));
    EXPECT_EQ(g.yGridNum, 10);
    EXPECT_FALSE(g.selectColor.isValid());
    // On the base group AddCurve creates nothing and returns null, so callers must check the
    // result.
    EXPECT_EQ(g.AddCurve(), nullptr);
    EXPECT_EQ(g.CurveNum(), 0);
}

TEST(CurveGroup, FindsTheFrontmostCurveByExactName)
{
    int deaths = 0;
    MBaseCurveGroup g;
    // A null entry at the front makes the name search skip it, and moves the first real curve to
    // index 1.
    g.curveList.append(nullptr);
    auto *first = new CountedCurve(&g, QStringLiteral("Flow"), &deaths);
    g.curveList.append(first);
    g.curveList.append(new CountedCurve(&g, QStringLiteral("Flow"), &deaths));
    // Two curves share the name, and the one with the lower index wins. The comparison is
    // case-sensitive, so "flow" finds nothing.
    EXPECT_EQ(g.GetCurveByName(QStringLiteral("Flow")), first);
    EXPECT_EQ(g.GetCurveByName(QStringLiteral("flow")), nullptr);
    EXPECT_EQ(g.CurveAt(1), first);
    for (int i : {-1, 3, 1 << 30})
        EXPECT_EQ(g.CurveAt(i), nullptr) << i;
    // Clear deletes the curves as well as emptying the list, so both destructions are counted and
    // the null entry does no harm.
    g.Clear();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(g.CurveNum(), 0);
}

TEST(CurveGroup, CopiesSettingsButNeverTheCurves)
{
    // Declared outside the block, so the counter is still alive when the groups are destroyed at
    // its end.
    int deaths = 0;
    {
        MBaseCurveGroup a;
        a.name = QStringLiteral("A");
        a.xGridNum = 7;
        a.selectColor = Qt::green;
        a.curveList.append(new CountedCurve(&a, QStringLiteral("a"), &deaths));

        MBaseCurveGroup copy(a);
        EXPECT_EQ(copy.name, QStringLiteral("A"));
        EXPECT_EQ(copy.xGridNum, 7);
        EXPECT_EQ(copy.selectColor, QColor(Qt::green));
        EXPECT_EQ(copy.CurveNum(), 0);

        MBaseCurveGroup b;
        auto *own = new CountedCurve(&b, QStringLiteral("b"), &deaths);
        b.curveList.append(own);
        // Takes over the settings of a but keeps b's own curve, which is neither deleted nor
        // joined by the curve of a.
        b = a;
        EXPECT_EQ(b.name, QStringLiteral("A"));
        EXPECT_EQ(b.CurveNum(), 1);
        EXPECT_EQ(b.CurveAt(0), own);

        MBaseCurveGroup &self = a;
        a = self;
        EXPECT_EQ(a.CurveNum(), 1);
    }
    // Leaving the block destroys three groups. a and b each delete their one curve and the copy
    // has none, which makes 2; a shared curve would have been deleted twice.
    EXPECT_EQ(deaths, 2);
}

TEST(CurveGroup, PersistsNothingButItsTagName)
{
    MBaseCurveGroup g;
    QDomElement e = testsupport::parseElement(QStringLiteral("<E A='1'><C/></E>"));
    // Writing renames the element it is given to CurveGroup and leaves its attribute and child in
    // place.
    g.WriteXml(&e);
    EXPECT_TRUE(testsupport::sameTree(QStringLiteral("<CurveGroup A='1'><C/></CurveGroup>"), e));
    g.name = QStringLiteral("kept");
    // Reading changes nothing either: the name set just before is still there.
    g.ReadXml(&e);
    EXPECT_EQ(g.name, QStringLiteral("kept"));
    EXPECT_TRUE(streamOf(g, QDataStream::Qt_4_8).isEmpty());
    g.WriteXml(nullptr);
}
