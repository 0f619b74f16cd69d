/*
 * Registers plain functions as handlers and translators on the one MDataMessageBus, sends messages
 * or asks for translations, and compares what arrived. The message handlers log their calls in
 * `received`, which the tests read back as names, data and types. Some handlers change the bus
 * while it is walking its list, to pin down what a send or a translation does then. Since the bus
 * and the log outlive a test, the fixture empties both before and after it.
 */
#include "util/mdatamessagebus.h"

#include <gtest/gtest.h>

namespace {

// What the message handlers received, in order.
struct Received
{
    const char *handler;
    QList<QVariant> data;
    int type;
};
// The handlers are plain functions without a context argument, so the log has to live at namespace
// scope.
QList<Received> received;

void first(const QList<QVariant> &data, int type)
{
    received.append({"first", data, type});
}

void second(const QList<QVariant> &data, int type)
{
    received.append({"second", data, type});
}

void unregistersItself(const QList<QVariant> &data, int type)
{
    received.append({"unregistersItself", data, type});
    // The removal happens while the bus is still walking the list, and the later entries move down
    // by one index.
    MDataMessageBus::Instance()->UnRegisterHandler(unregistersItself);
}

void unregistersAll(const QList<QVariant> &data, int type)
{
    received.append({"unregistersAll", data, type});
    MDataMessageBus *bus = MDataMessageBus::Instance();
    // Index 0 is read afresh in each round because a removal moves the next handler there.
    while (bus->HandlerNum() > 0)
        bus->UnRegisterHandler(bus->HandlerAt(0));
}

void registersSecond(const QList<QVariant> &data, int type)
{
    received.append({"registersSecond", data, type});
    MDataMessageBus::Instance()->RegisterHandler(second);
}

QStringList handlerNames()
{
    QStringList names;
    for (const Received &r : received)
        names.append(QString::fromLatin1(r.handler));
    return names;
}

// Returns 0 for "no answer", but leaves a trace in the list, so a test can see that it was asked.
int declines(QStringList &texts, const QString &)
{
    texts.append(QStringLiteral("seen"));
    return 0;
}

// Returns 1 for "answered", which ends the walk. The list must hold at least one text, since the
// first one is read and replaced.
int answers(QStringList &texts, const QString &qualifier)
{
    texts[0] = texts.first() + QStringLiteral(" (") + qualifier + QLatin1Char(')');
    return 1;
}

// Claims an answer yet leaves no text, so tvx_tr has nothing to take from the list.
int empties(QStringList &texts, const QString &)
{
    texts.clear();
    return 1;
}

// Declines after emptying the translator list in the middle of the walk.
int removesTranslators(QStringList &, const QString &)
{
    MDataMessageBus *bus = MDataMessageBus::Instance();
    while (bus->TranslateHandlerNum() > 0)
        bus->UnRegisterTranslateHandler(bus->TranslateHandlerAt(0));
    return 0;
}

// Each test starts with an empty bus and leaves one.
class MessageBusTest : public ::testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    static void clear()
    {
        received.clear();
        while (bus->HandlerNum() > 0)
            bus->UnRegisterHandler(bus->HandlerAt(0));
        while (bus->TranslateHandlerNum() > 0)
            bus->UnRegisterTranslateHandler(bus->TranslateHandlerAt(0));
    }

    static MDataMessageBus *const bus;
};

// Fetched once at static initialisation; it stays usable because Instance() hands out the same bus
// each time, as the first test confirms.
MDataMessageBus *const MessageBusTest::bus = MDataMessageBus::Instance();

TEST_F(MessageBusTest, InstanceIsOneBus)
{
    EXPECT_NE(bus, nullptr);
    EXPECT_EQ(MDataMessageBus::Instance(), bus);
}

TEST_F(MessageBusTest, NothingRegisteredDoesNothing)
{
    tvx_debug(QStringLiteral("d"));
    tvx_warn(QStringLiteral("w"));
    tvx_error(QStringLiteral("e"));
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(tvx_tr(QStringLiteral("text"), QStringLiteral("q")), QStringLiteral("text"));
    QStringList texts{QStringLiteral("a")};
    // -1 means that there was no translator to ask; a translator that was asked and declined gives
    // 0.
    EXPECT_EQ(tvx_trs(texts, QString()), -1);
    EXPECT_EQ(texts, QStringList{QStringLiteral("a")});
}

TEST_F(MessageBusTest, RegistersEachAddressOnce)
{
    bus->RegisterHandler(first);
    bus->RegisterHandler(first);
    bus->RegisterHandler(second);
    EXPECT_EQ(bus->HandlerNum(), 2);
    EXPECT_EQ(bus->HandlerAt(0), first);
    EXPECT_EQ(bus->HandlerAt(1), second);
    // An index outside the list gives a null pointer on either side, so callers may probe without
    // checking the count first.
    EXPECT_EQ(bus->HandlerAt(-1), nullptr);
    EXPECT_EQ(bus->HandlerAt(2), nullptr);

    bus->SendStringMsg(QStringLiteral("x"), 7);
    EXPECT_EQ(handlerNames(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    // The result tells whether the handler was in the list, so a second removal of the same one
    // gives false.
    EXPECT_FALSE(bus->UnRegisterHandler(unregistersItself));
    EXPECT_TRUE(bus->UnRegisterHandler(first));
    EXPECT_FALSE(bus->UnRegisterHandler(first));
    EXPECT_EQ(bus->HandlerNum(), 1);
    EXPECT_EQ(bus->HandlerAt(0), second);
}

TEST_F(MessageBusTest, NullHandlerIsStoredAndSkipped)
{
    // Null takes part in the duplicate check like any address: two nulls and first make two
    // entries. A send passes over the null one.
    bus->RegisterHandler(nullptr);
    bus->RegisterHandler(nullptr);
    bus->RegisterHandler(first);
    EXPECT_EQ(bus->HandlerNum(), 2);
    tvx_warn(QStringLiteral("w"));
    EXPECT_EQ(handlerNames(), QStringList{QStringLiteral("first")});
    EXPECT_TRUE(bus->UnRegisterHandler(nullptr));
}

TEST_F(MessageBusTest, SendsCarryValuesAndType)
{
    bus->RegisterHandler(first);
    tvx_debug(QStringLiteral("d"));
    tvx_warn(QStringLiteral("w"));
    tvx_error(QStringLiteral("e"));
    bus->SendDataMsg(QList<QVariant>{1, 2.5}, -3);
    // A string list turns into one QVariant per string. The empty list sent after it still reaches
    // the handler, with no data.
    bus->SendStringListMsg(QStringList{QStringLiteral("a"), QStringLiteral("b")}, 5);
    bus->SendStringListMsg(QStringList(), 6);

    const QList<QVariant> expected[] = {{QStringLiteral("d")},
                                        {QStringLiteral("w")},
                                        {QStringLiteral("e")},
                                        {1, 2.5},
                                        {QStringLiteral("a"), QStringLiteral("b")},
                                        {}};
    // The first three are the types that tvx_debug, tvx_warn and tvx_error add by themselves; the
    // others are passed through as given, even when negative.
    const int types[] = {0, 1, 2, -3, 5, 6};
    // Stops here on a mismatch, since the loop below indexes six entries.
    ASSERT_EQ(received.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(received[i].data, expected[i]) << i;
        EXPECT_EQ(received[i].type, types[i]) << i;
    }
}

// The walk reads entries by index up to the count it began with; handlers that leave the
// list during a send shorten it, and no entry past its end is read.
TEST_F(MessageBusTest, HandlersChangingTheListDuringASend)
{
    bus->RegisterHandler(unregistersItself);
    bus->RegisterHandler(first);
    bus->RegisterHandler(second);
    tvx_debug(QStringLiteral("1"));
    // first moved up to index 0, which the walk had passed
    EXPECT_EQ(handlerNames(),
              (QStringList{QStringLiteral("unregistersItself"), QStringLiteral("second")}));

    clear();
    bus->RegisterHandler(unregistersAll);
    bus->RegisterHandler(first);
    // The walk began with two entries, but the list is empty when it comes to index 1, so first is
    // not called.
    tvx_debug(QStringLiteral("2"));
    EXPECT_EQ(handlerNames(), QStringList{QStringLiteral("unregistersAll")});

    clear();
    bus->RegisterHandler(registersSecond);
    // second joins at index 1, beyond the count of one taken at the start, so it has to wait for
    // the next send. There the repeated registration changes nothing and second runs once.
    tvx_debug(QStringLiteral("3"));
    EXPECT_EQ(handlerNames(), QStringList{QStringLiteral("registersSecond")});
    tvx_debug(QStringLiteral("4"));
    EXPECT_EQ(handlerNames(),
              (QStringList{QStringLiteral("registersSecond"), QStringLiteral("registersSecond"),
                           QStringLiteral("second")}));
}

TEST_F(MessageBusTest, TranslationAsksUntilAnswered)
{
    bus->RegisterTranslateHandler(declines);
    bus->RegisterTranslateHandler(declines);
    bus->RegisterTranslateHandler(answers);
    bus->RegisterTranslateHandler(empties);
    // Four registrations give three entries, as translators too are stored once per address.
    EXPECT_EQ(bus->TranslateHandlerNum(), 3);
    EXPECT_EQ(bus->TranslateHandlerAt(3), nullptr);

    // declines is asked first and answers second; the 1 from answers keeps empties from being
    // asked.
    EXPECT_EQ(tvx_tr(QStringLiteral("Pump"), QStringLiteral("q")), QStringLiteral("Pump (q)"));
    QStringList texts{QStringLiteral("a")};
    EXPECT_EQ(tvx_trs(texts, QStringLiteral("q")), 1);
    // What a declining translator did to the list stays there: "seen" was appended before answers
    // rewrote the first text.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("a (q)"), QStringLiteral("seen")}));

    EXPECT_TRUE(bus->UnRegisterTranslateHandler(answers));
    EXPECT_FALSE(bus->UnRegisterTranslateHandler(answers));
    // Now declines is followed by empties, which reports success with an empty list; tvx_tr then
    // falls back to the text it was given.
    EXPECT_EQ(tvx_tr(QStringLiteral("Pump"), QString()), QStringLiteral("Pump"));
}

TEST_F(MessageBusTest, DeclinedTranslationKeepsText)
{
    bus->RegisterTranslateHandler(declines);
    QStringList texts{QStringLiteral("a")};
    EXPECT_EQ(tvx_trs(texts, QString()), 0);
    EXPECT_EQ(tvx_tr(QStringLiteral("a"), QString()), QStringLiteral("a"));

    // A null translator is skipped and leaves the result of the others at 0. As the only entry it
    // counts as nobody asked, hence -1 further down.
    bus->RegisterTranslateHandler(nullptr);
    EXPECT_EQ(tvx_trs(texts, QString()), 0);
    clear();
    bus->RegisterTranslateHandler(nullptr);
    EXPECT_EQ(tvx_trs(texts, QString()), -1);
}

TEST_F(MessageBusTest, TranslatorsRemovedDuringATranslation)
{
    bus->RegisterTranslateHandler(removesTranslators);
    bus->RegisterTranslateHandler(answers);
    // answers stood at index 1, but the list is empty by then, so the text comes back unchanged.
    EXPECT_EQ(tvx_tr(QStringLiteral("a"), QString()), QStringLiteral("a"));
    EXPECT_EQ(bus->TranslateHandlerNum(), 0);
}

TEST_F(MessageBusTest, CopyIsIndependent)
{
    bus->RegisterHandler(first);
    // The copy takes over first and adds second to its own list, giving two entries against one on
    // the shared bus.
    MDataMessageBus copy(*bus);
    copy.RegisterHandler(second);
    EXPECT_EQ(copy.HandlerNum(), 2);
    EXPECT_EQ(bus->HandlerNum(), 1);
}

} // namespace
