// The curve proxy's meta-object, its refresh slots by name and through signals, and the
// empty hooks of the base class.
#include "curve/mbasecurve.h"
#include "curve/mbasecurvegroup.h"
#include "curve/mbasecurvepoint.h"
#include "curve/mbasecurveproxy.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QTimerEvent>
#include <gtest/gtest.h>

namespace {

// A proxy as a client module writes one: it refreshes by recording what it was given.
class ModuleProxy : public MBaseCurveProxy
{
public:
    explicit ModuleProxy(MBaseCurveGroup *g) : MBaseCurveProxy(g) {}
    void RefreshGroup(MBaseCurveGroup *cvg) override { groups.append(cvg); }
    void RefreshCurve(MBaseCurve *cv) override { curves.append(cv); }
    // Exposes the group kept by the base class, so that a test can see the constructor argument
    // arrive there.
    MBaseCurveGroup *group() const { return curveGroup; }
    QList<MBaseCurveGroup *> groups;
    QList<MBaseCurve *> curves;
};

} // namespace

// A host object whose signals drive the proxy.
class Host : public QObject
{
    Q_OBJECT
signals:
    // The string-based connect below matches this signal by its parameter type as written here.
    void groupChanged(MBaseCurveGroup *g);
    void curveChanged(MBaseCurve *c);
};

TEST(CurveProxy, MetaObjectListsExactlyTheTwoRefreshSlots)
{
    const QMetaObject &mo = MBaseCurveProxy::staticMetaObject;
    EXPECT_STREQ(mo.className(), "MBaseCurveProxy");
    EXPECT_EQ(mo.superClass(), &QObject::staticMetaObject);
    // The offset is the number of inherited properties, so equal numbers mean that the class adds
    // none itself. The enumerator check works the same way.
    EXPECT_EQ(mo.propertyCount(), mo.propertyOffset());
    EXPECT_EQ(mo.enumeratorCount(), mo.enumeratorOffset());
    // The method count includes those of QObject; the difference is what this class adds. It must
    // be two before the loop may index from the offset.
    ASSERT_EQ(mo.methodCount() - mo.methodOffset(), 2);
    const struct
    {
        const char *signature;
        const char *parameter;
    } expected[] = {{"RefreshGroup(MBaseCurveGroup*)", "cvg"}, {"RefreshCurve(MBaseCurve*)", "cv"}};
    // The comparison goes by index, so it also fixes the declaration order of the slots:
    // RefreshGroup first, RefreshCurve second.
    for (int i = 0; i < 2; ++i) {
        const QMetaMethod m = mo.method(mo.methodOffset() + i);
        EXPECT_EQ(m.methodSignature(), QByteArray(expected[i].signature));
        EXPECT_EQ(m.methodType(), QMetaMethod::Slot);
        EXPECT_EQ(m.access(), QMetaMethod::Public);
        EXPECT_EQ(m.returnType(), int(QMetaType::Void));
        EXPECT_EQ(m.parameterNames(), QList<QByteArray>{expected[i].parameter});
    }
}

TEST(CurveProxy, SlotsInvokedByNameReachTheOverrides)
{
    MBaseCurveGroup g;
    MBaseCurve c(&g);
    ModuleProxy proxy(&g);
    EXPECT_EQ(proxy.group(), &g);
    // The type in Q_ARG is matched as text against the slot's signature, and a mismatch makes
    // invokeMethod return false instead of failing to compile.
    EXPECT_TRUE(QMetaObject::invokeMethod(&proxy, "RefreshGroup", Q_ARG(MBaseCurveGroup *, &g)));
    EXPECT_TRUE(QMetaObject::invokeMethod(&proxy, "RefreshCurve", Q_ARG(MBaseCurve *, &c)));
    EXPECT_EQ(proxy.groups, QList<MBaseCurveGroup *>{&g});
    EXPECT_EQ(proxy.curves, QList<MBaseCurve *>{&c});

    const QMetaObject *mo = proxy.metaObject();
    // ModuleProxy has no Q_OBJECT, so metaObject() is that of MBaseCurveProxy and its first own
    // method is RefreshGroup. The null group is recorded as a second entry, after the one from the
    // call by name.
    mo->method(mo->methodOffset()).invoke(&proxy, Q_ARG(MBaseCurveGroup *, nullptr));
    EXPECT_EQ(proxy.groups.size(), 2);
    EXPECT_EQ(proxy.groups.last(), nullptr);
}

TEST(CurveProxy, SignalsConnectedToTheSlotsRunTheOverrides)
{
    MBaseCurveGroup g;
    MBaseCurve c(&g);
    ModuleProxy proxy(&g);
    Host host;
    // One connection uses the string form and the other member pointers. Both name the base slot,
    // and the virtual call has to end in the override.
    ASSERT_TRUE(QObject::connect(&host, SIGNAL(groupChanged(MBaseCurveGroup *)), &proxy,
                                 SLOT(RefreshGroup(MBaseCurveGroup *))));
    ASSERT_TRUE(
        QObject::connect(&host, &Host::curveChanged, &proxy, &MBaseCurveProxy::RefreshCurve));
    emit host.groupChanged(&g);
    emit host.curveChanged(&c);
    EXPECT_EQ(proxy.groups, QList<MBaseCurveGroup *>{&g});
    EXPECT_EQ(proxy.curves, QList<MBaseCurve *>{&c});
}

TEST(CurveProxy, MetaCastKnowsItsOwnName)
{
    MBaseCurveProxy proxy(nullptr);
    EXPECT_EQ(proxy.qt_metacast("MBaseCurveProxy"), &proxy);
    EXPECT_EQ(proxy.qt_metacast(nullptr), nullptr);
    // A name that is not the class's own is passed on to the base class, so "QObject" succeeds and
    // an unrelated class gives null.
    EXPECT_EQ(proxy.qt_metacast("QObject"), &proxy);
    EXPECT_EQ(proxy.qt_metacast("MDataSet"), nullptr);
    EXPECT_EQ(proxy.parent(), nullptr);
}

TEST(CurveProxy, BaseHooksChangeNothing)
{
    MBaseCurveGroup g;
    auto *c = new MBaseCurve(&g);
    // Constructing the curve with the group does not enter it in the list. The count of 1 expected
    // at the end comes from this append alone.
    g.curveList.append(c);
    auto *p = new MBaseCurvePoint;
    c->AddValue(p);
    MBaseCurveProxy proxy(&g);
    proxy.RefreshGroup(&g);
    proxy.RefreshCurve(c);
    proxy.Coordinate(c, p);
    proxy.Coordinate(nullptr, nullptr);
    // The four hooks share one signature, so a single member pointer can run through them.
    for (void (MBaseCurveProxy::*hook)(const QString &) :
         {&MBaseCurveProxy::ReadXml, &MBaseCurveProxy::WriteXml, &MBaseCurveProxy::ReadData,
          &MBaseCurveProxy::WriteData})
        (proxy.*hook)(QStringLiteral("trend.xml"));
    QTimerEvent timer(1);
    // QObject::event hands a timer event to timerEvent and returns true, so the handler runs
    // without a started timer.
    EXPECT_TRUE(QCoreApplication::sendEvent(&proxy, &timer));
    EXPECT_EQ(g.CurveNum(), 1);
    EXPECT_EQ(c->ValueNum(), 1);
    // The test never sets these three values, so they must still be the ones the constructors
    // gave.
    EXPECT_EQ(p->x, 0.0);
    EXPECT_TRUE(p->valid);
    EXPECT_EQ(c->name, QStringLiteral("default curve"));
}

#include "proxy_test.moc"
