// The agent against a QModbusTcpServer in the test process: every value type in every word
// and byte order, scaling, deadband, writes and their refusal, and how many requests a poll
// costs.
#include "modbustesting.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdataset.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using Words = QVector<quint16>;

// Each row serves two tests in opposite directions: the read test puts `words` on the server and
// expects `value`, the write test writes `value` and expects `words`. A new row must therefore
// convert exactly both ways, with no rounding.
struct ValueCase
{
    const char *name;
    MModbusTag::ValueType type;
    // LittleEndian puts the low word in the first register: 0x12345678 is held as 0x5678, 0x1234.
    MModbusTag::Order wordOrder;
    // LittleEndian swaps the two bytes inside each register, independently of the word order. With
    // both little, 0x11223344 first becomes the words 0x3344, 0x1122 and then 0x4433, 0x2211.
    MModbusTag::Order byteOrder;
    // A read gives raw * scale + offset: the raw 1234 with scale 0.5 and offset -10 reads as 607.
    // The raw 0xfe0c is -500, so a scale of 0.25 gives -125.
    double scale;
    double offset;
    Words words;
    // The type held here is checked as well as the number: qlonglong for unscaled integers, double
    // for floats and for integers with a scale or offset.
    QVariant value;
};

const MModbusTag::Order big = MModbusTag::BigEndian;
const MModbusTag::Order little = MModbusTag::LittleEndian;

// The registers worked out by hand from each number's bits.
const ValueCase valueCases[] = {
    {"Int16", MModbusTag::Int16, big, big, 1, 0, {0xfffe}, qlonglong(-2)},
    {"Int16Min", MModbusTag::Int16, big, big, 1, 0, {0x8000}, qlonglong(-32768)},
    {"UInt16", MModbusTag::UInt16, big, big, 1, 0, {0xffff}, qlonglong(65535)},
    {"UInt16Bytes", MModbusTag::UInt16, big, little, 1, 0, {0x3412}, qlonglong(0x1234)},
    {"Int32", MModbusTag::Int32, big, big, 1, 0, {0xffff, 0xfffe}, qlonglong(-2)},
    {"Int32Words", MModbusTag::Int32, little, big, 1, 0, {0x5678, 0x1234}, qlonglong(0x12345678)},
    {"UInt32", MModbusTag::UInt32, big, big, 1, 0, {0x8000, 0x0000}, qlonglong(2147483648LL)},
    {"UInt32Both",
     MModbusTag::UInt32,
     little,
     little,
     1,
     0,
     {0x4433, 0x2211},
     qlonglong(0x11223344)},
    {"UInt32Bytes", MModbusTag::UInt32, big, little, 1, 0, {0x2211, 0x4433}, qlonglong(0x11223344)},
    {"Float32", MModbusTag::Float32, big, big, 1, 0, {0x3fc0, 0x0000}, 1.5},
    {"Float32Words", MModbusTag::Float32, little, big, 1, 0, {0x0000, 0x3fc0}, 1.5},
    {"Float32Bytes", MModbusTag::Float32, big, little, 1, 0, {0xc03f, 0x0000}, 1.5},
    {"Float64", MModbusTag::Float64, big, big, 1, 0, {0xc004, 0, 0, 0}, -2.5},
    {"Float64Words", MModbusTag::Float64, little, big, 1, 0, {0, 0, 0, 0xc004}, -2.5},
    {"Float64Both", MModbusTag::Float64, little, little, 1, 0, {0, 0, 0, 0x04c0}, -2.5},
    {"Scaled", MModbusTag::UInt16, big, big, 0.5, -10, {1234}, 607.0},
    {"ScaledNegative", MModbusTag::Int16, big, big, 0.25, 0, {0xfe0c}, -125.0},
    {"ScaledInt32", MModbusTag::Int32, little, big, 2, 1, {0xffff, 0xffff}, -1.0},
};

// Float64, the widest type, takes four registers, so this step keeps the rows from overlapping.
// The tests find a row again by walking the table with the same step: row 0 is at 0, row 3 at 12.
// A wider type would need a larger step here.
constexpr int caseSpacing = 4;

// Builds one writable holding-register tag per row of the table, then one tag in each of the other
// three tables. The addresses 3, 7 and 9 may repeat numbers used by the rows, because each table
// has its own address space.
MModbusMap valueMap()
{
    MModbusMap map;
    int address = 0;
    for (const ValueCase &c : valueCases) {
        MModbusTag t =
            makeTag(QLatin1String(c.name), MModbusTag::HoldingRegister, address, c.type, true);
        t.setWordOrder(c.wordOrder);
        t.setByteOrder(c.byteOrder);
        t.setScale(c.scale);
        t.setOffset(c.offset);
        map.appendTag(t);
        address += caseSpacing;
    }
    map.appendTag(makeTag(QStringLiteral("Pump"), MModbusTag::Coil, 3, MModbusTag::Bool, true));
    map.appendTag(makeTag(QStringLiteral("Alarm"), MModbusTag::DiscreteInput, 7, MModbusTag::Bool));
    map.appendTag(makeTag(QStringLiteral("Flow"), MModbusTag::InputRegister, 9, MModbusTag::Int16));
    return map;
}

// Every test gets its own fixture object and so a fresh server with no registers left over from
// another test. Agents are locals of the test body, so they are gone before the server member is
// destroyed.
class ModbusAgentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    // An agent for `map` polling the server every 20 ms, with its link up.
    std::unique_ptr<MModbusAgent> linkedAgent(const MModbusMap &map)
    {
        auto agent = std::make_unique<MModbusAgent>(map);
        agent->setPollInterval(20);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one. After a failure here the test goes on with an
        // unlinked agent.
        EXPECT_TRUE(agent->Connect(server.address())) << agent->errorString().toStdString();
        EXPECT_TRUE(waitForLink(*agent));
        return agent;
    }

    // Waits for a poll that started after now, so it saw what the server holds now.
    static void freshPoll(MModbusAgent &agent)
    {
        // The first poll to end may have been under way at the call and have read some registers
        // before the test changed them. The second starts after that one, so it sees the change. A
        // failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(waitForPoll(agent));
        ASSERT_TRUE(waitForPoll(agent));
    }

    LocalModbusServer server;
};

QVariant valueOf(MDataSet &set, const QString &name)
{
    return set.GetFieldValue(name, 0).value;
}

// The change flag sits in the row's field list, not in the type, so the name is first turned into
// an index that serves both. The name must be a field of the set, and the set must have a row 0.
bool flagOf(MDataSet &set, const QString &name)
{
    const int field = set.DataType().FieldIndex(name);
    return set.DataAt(0)->GetFieldList().at(field).changed;
}

} // namespace

TEST_F(ModbusAgentTest, ReadsEveryValueTypeInEveryOrder)
{
    int address = 0;
    for (const ValueCase &c : valueCases) {
        server.put(QModbusDataUnit::HoldingRegisters, address, c.words);
        address += caseSpacing;
    }
    // Only Pump's coil is set. Alarm's discrete input is left alone and is expected to read as
    // false.
    server.put(QModbusDataUnit::Coils, 3, {1});
    // 0xffd6 is 65494 unsigned, which as Int16 is 65494 - 65536 = -42.
    server.put(QModbusDataUnit::InputRegisters, 9, {0xffd6});
    auto agent = linkedAgent(valueMap());
    freshPoll(*agent);
    // The set starts without a type or rows; QueryData has to supply both before fields can be
    // looked up by name.
    MDataSet set;
    ASSERT_TRUE(agent->QueryData(QString(), set));
    for (const ValueCase &c : valueCases) {
        SCOPED_TRACE(c.name);
        const QVariant v = valueOf(set, QLatin1String(c.name));
        // QVariant compares numbers by value across types, so a double 607 would equal a qlonglong
        // 607. The type therefore needs a check of its own.
        EXPECT_EQ(v.userType(), c.value.userType());
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(agent->status(QLatin1String(c.name)).quality(), MModbusTagStatus::Good);
    }
    EXPECT_EQ(valueOf(set, QStringLiteral("Pump")), QVariant(true));
    EXPECT_EQ(valueOf(set, QStringLiteral("Alarm")), QVariant(false));
    EXPECT_EQ(valueOf(set, QStringLiteral("Flow")), QVariant(qlonglong(-42)));
    EXPECT_TRUE(agent->status(QStringLiteral("Flow")).lastGood().isValid());
}

TEST_F(ModbusAgentTest, WritesEveryValueTypeWithTheInverseScaling)
{
    auto agent = linkedAgent(valueMap());
    // The spy has to exist before the first write, or an early result would be missed and the
    // count below never reached.
    QSignalSpy written(agent.get(), &MModbusAgent::written);
    int address = 0;
    for (const ValueCase &c : valueCases) {
        // A true result only means that the write was accepted. Whether the device took it arrives
        // later through the `written` signal.
        ASSERT_TRUE(agent->writeValue(QLatin1String(c.name), c.value))
            << agent->errorString().toStdString();
    }
    ASSERT_TRUE(agent->writeValue(QStringLiteral("Pump"), true));
    const int expected = int(std::size(valueCases)) + 1;
    // One wait may see several signals or just one, so the loop goes by the count. It gives up
    // after five seconds without a signal, and the ASSERT below then reports the shortfall.
    while (written.size() < expected && written.wait(5000)) {
    }
    ASSERT_EQ(written.size(), expected);
    // The signal carries the tag name, a success flag and an error text, in that order.
    for (const QList<QVariant> &w : qAsConst(written))
        EXPECT_TRUE(w.at(1).toBool()) << w.at(2).toString().toStdString();
    for (const ValueCase &c : valueCases) {
        SCOPED_TRACE(c.name);
        // The scaling is undone on the way out: 607 is written as (607 + 10) / 0.5 = 1234, and the
        // -1 of ScaledInt32 as (-1 - 1) / 2 = -1, which fills both registers with 0xffff.
        EXPECT_EQ(server.take(QModbusDataUnit::HoldingRegisters, address, int(c.words.size())),
                  c.words);
        address += caseSpacing;
    }
    // The in-process server keeps a written coil as the frame's "on" word, 0xff00.
    EXPECT_NE(server.take(QModbusDataUnit::Coils, 3, 1), Words{0});
}

TEST_F(ModbusAgentTest, RefusesValuesTheRegistersCannotHold)
{
    MModbusMap map;
    auto tag = [&map](const char *name, MModbusTag::Table table, MModbusTag::ValueType type,
                      double scale = 1, bool writable = true) {
        // The address is the number of tags added so far times four: Small is at 0, Unsigned at 4,
        // Tenths at 8. The register checks at the end of the test rely on this, so a tag inserted
        // before them would shift those addresses.
        MModbusTag t =
            makeTag(QLatin1String(name), table, int(map.tags().size()) * 4, type, writable);
        t.setScale(scale);
        map.appendTag(t);
    };
    tag("Small", MModbusTag::HoldingRegister, MModbusTag::Int16);
    tag("Unsigned", MModbusTag::HoldingRegister, MModbusTag::UInt16);
    // The range applies to the raw register value, not the scaled one: 3276.8 / 0.1 = 32768 is one
    // too many for Int16, while 3276.7 gives 32767 and fits.
    tag("Tenths", MModbusTag::HoldingRegister, MModbusTag::Int16, 0.1);
    tag("Wide", MModbusTag::HoldingRegister, MModbusTag::UInt32);
    tag("Single", MModbusTag::HoldingRegister, MModbusTag::Float32);
    tag("Double", MModbusTag::HoldingRegister, MModbusTag::Float64);
    tag("Switch", MModbusTag::Coil, MModbusTag::Bool);
    tag("Input", MModbusTag::InputRegister, MModbusTag::Int16, 1, false);
    // Input and Fixed are refused for the same reason from two sides: one lies in a table the
    // device does not let a client write, the other is a holding register whose tag is not marked
    // writable.
    tag("Fixed", MModbusTag::HoldingRegister, MModbusTag::Int16, 1, false);
    auto agent = linkedAgent(map);
    QSignalSpy written(agent.get(), &MModbusAgent::written);

    struct Refusal
    {
        const char *tag;
        QVariant value;
        // Compared as a prefix of the agent's error text, so a row may stop as soon as the tag,
        // the value and the kind of refusal are clear.
        const char *message;
    };
    // The numeric rows sit just past a limit, such as 65536 for UInt16 and 4294967296 for UInt32.
    // The type rows show that nothing is converted silently: true is not taken as 1 for a number,
    // nor 1 as true for a coil.
    const Refusal refusals[] = {
        {"Small", 32768, "tag 'Small': value '32768' is outside the range of Int16 registers"},
        {"Small", -32769, "tag 'Small': value '-32769' is outside"},
        {"Unsigned", -1, "tag 'Unsigned': value '-1' is outside"},
        {"Unsigned", 65536, "tag 'Unsigned': value '65536' is outside"},
        {"Tenths", 3276.8, "tag 'Tenths': value '3276.8' is outside"},
        {"Wide", 4294967296.0, "tag 'Wide': value '4294967296' is outside"},
        {"Single", 1e39, "tag 'Single': value '1e+39' is outside"},
        {"Double", QStringLiteral("inf"), "tag 'Double': value 'inf' is not a finite number"},
        {"Small", QStringLiteral("ten"), "tag 'Small': value 'ten' is not a finite number"},
        {"Small", true, "tag 'Small': value 'true' is not a finite number"},
        {"Switch", 1, "tag 'Switch': value '1' is not true or false"},
        {"Input", 1, "tag 'Input' is not writable"},
        {"Fixed", 1, "tag 'Fixed' is not writable"},
        {"Nothing", 1, "no tag named 'Nothing'"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(std::string(r.tag) + " " + r.value.toString().toStdString());
        EXPECT_FALSE(agent->writeValue(QLatin1String(r.tag), r.value));
        EXPECT_TRUE(agent->errorString().startsWith(QLatin1String(r.message)))
            << agent->errorString().toStdString();
    }
    // Edges that fit are written.
    EXPECT_TRUE(agent->writeValue(QStringLiteral("Small"), -32768));
    EXPECT_TRUE(agent->writeValue(QStringLiteral("Tenths"), 3276.7));
    while (written.size() < 2 && written.wait(5000)) {
    }
    // The spy was there during the refusals too, so exactly two signals also shows that no refused
    // write was reported as written.
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(server.take(QModbusDataUnit::HoldingRegisters, 0, 1), Words{0x8000});
    EXPECT_EQ(server.take(QModbusDataUnit::HoldingRegisters, 8, 1), Words{32767});
    // Unsigned was only ever given refused values, so its register must still hold the initial 0.
    EXPECT_EQ(server.take(QModbusDataUnit::HoldingRegisters, 4, 1), Words{0});
}

TEST_F(ModbusAgentTest, UpdateDataWritesChangedFieldsOrNothing)
{
    MModbusMap map;
    map.setTags(
        {makeTag(QStringLiteral("A"), MModbusTag::HoldingRegister, 0, MModbusTag::Int16, true),
         makeTag(QStringLiteral("B"), MModbusTag::HoldingRegister, 1, MModbusTag::Int16, true)});
    auto agent = linkedAgent(map);
    MDataSet set;
    // The set needs its fields before values can be stored by name, and QueryMeta provides them
    // without reading any values.
    ASSERT_TRUE(agent->QueryMeta(QString(), set.DataType(), {}));
    MDataFieldValue a(5);
    MDataFieldValue b(100000);
    // A's 5 fits Int16 but B's 100000 does not, so the update as a whole has to fail and name B.
    set.SetFieldValue(a, QStringLiteral("A"), 0);
    set.SetFieldValue(b, QStringLiteral("B"), 0);
    EXPECT_FALSE(agent->UpdateData(set));
    EXPECT_TRUE(agent->errorString().startsWith(QLatin1String("tag 'B'")));

    QSignalSpy written(agent.get(), &MModbusAgent::written);
    b = MDataFieldValue(7);
    set.SetFieldValue(b, QStringLiteral("B"), 0);
    // A is not set again after the refusal, yet its 5 must reach the device along with B's 7.
    ASSERT_TRUE(agent->UpdateData(set)) << agent->errorString().toStdString();
    while (written.size() < 2 && written.wait(5000)) {
    }
    EXPECT_EQ(server.take(QModbusDataUnit::HoldingRegisters, 0, 2), (Words{5, 7}));

    b = MDataFieldValue(9);
    set.SetFieldValue(b, QStringLiteral("B"), 0);
    // The arguments are the field index and then the row: field 1 is B.
    ASSERT_TRUE(agent->UpdateField(set, 1, 0));
    ASSERT_TRUE(written.wait(5000));
    EXPECT_EQ(server.take(QModbusDataUnit::HoldingRegisters, 1, 1), Words{9});

    // Values QueryData flagged are the device's own: only the host's edit goes back, so a
    // newer value on the device is not overwritten by the one polled before it.
    server.put(QModbusDataUnit::HoldingRegisters, 0, {44});
    freshPoll(*agent);
    ASSERT_TRUE(agent->QueryData(QString(), set));
    ASSERT_TRUE(flagOf(set, QStringLiteral("A")));
    // The set still holds 44 for A, flagged as changed by the query. If the update sent every
    // flagged field, it would put 44 back over this 55.
    server.put(QModbusDataUnit::HoldingRegisters, 0, {55});
    freshPoll(*agent);
    b = MDataFieldValue(11);
    set.SetFieldValue(b, QStringLiteral("B"), 0);
    // Emptied so that the count and the entry at index 0 below belong to this update alone.
    written.clear();
    ASSERT_TRUE(agent->UpdateData(set));
    ASSERT_TRUE(written.wait(5000));
    EXPECT_EQ(written.size(), 1);
    EXPECT_EQ(written.at(0).at(0).toString(), QStringLiteral("B"));
    EXPECT_EQ(server.take(QModbusDataUnit::HoldingRegisters, 0, 2), (Words{55, 11}));
}

TEST_F(ModbusAgentTest, ChangeFlagsFollowTheDeadband)
{
    MModbusMap map;
    MModbusTag level =
        makeTag(QStringLiteral("Level"), MModbusTag::HoldingRegister, 0, MModbusTag::UInt16);
    // A change has to be greater than the deadband to count: 100 to 105 is a difference of 5 and
    // is ignored, 100 to 106 is 6 and is taken. Count has no deadband set, so a step of 1 is
    // enough for it.
    level.setDeadband(5);
    map.setTags({level, makeTag(QStringLiteral("Count"), MModbusTag::HoldingRegister, 1,
                                MModbusTag::UInt16)});
    server.put(QModbusDataUnit::HoldingRegisters, 0, {100, 1});
    auto agent = linkedAgent(map);
    freshPoll(*agent);
    // The same set goes through all three queries on purpose, since the values it holds are the
    // baseline for the deadband.
    MDataSet set;
    ASSERT_TRUE(agent->QueryData(QString(), set));
    EXPECT_EQ(valueOf(set, QStringLiteral("Level")), QVariant(qlonglong(100)));
    EXPECT_TRUE(flagOf(set, QStringLiteral("Level")));
    EXPECT_TRUE(flagOf(set, QStringLiteral("Count")));

    // Within the deadband: the set keeps the value it holds, unflagged.
    server.put(QModbusDataUnit::HoldingRegisters, 0, {105, 2});
    freshPoll(*agent);
    ASSERT_TRUE(agent->QueryData(QString(), set));
    EXPECT_EQ(valueOf(set, QStringLiteral("Level")), QVariant(qlonglong(100)));
    EXPECT_FALSE(flagOf(set, QStringLiteral("Level")));
    EXPECT_EQ(valueOf(set, QStringLiteral("Count")), QVariant(qlonglong(2)));
    EXPECT_TRUE(flagOf(set, QStringLiteral("Count")));

    // Beyond it, measured from the value the set holds, not the last poll's.
    server.put(QModbusDataUnit::HoldingRegisters, 0, {106, 2});
    freshPoll(*agent);
    ASSERT_TRUE(agent->QueryData(QString(), set));
    EXPECT_EQ(valueOf(set, QStringLiteral("Level")), QVariant(qlonglong(106)));
    // Measured from the last poll's 105 the change would be only 1 and stay unflagged; from the
    // held 100 it is 6.
    EXPECT_TRUE(flagOf(set, QStringLiteral("Level")));
    // Count stayed at 2, so its flag from the previous query has to be cleared.
    EXPECT_FALSE(flagOf(set, QStringLiteral("Count")));
    EXPECT_FALSE(agent->QueryData(QString(), {QStringLiteral("Nothing")}, set));
}

TEST_F(ModbusAgentTest, QueryMetaListsTheTags)
{
    MModbusMap map = valueMap();
    map.setName(QStringLiteral("Plant"));
    // This agent is never connected: the field types come from the map alone.
    MModbusAgent agent(map);
    MDataType type;
    // The names are given in a different order from the map's, and the fields must come back in
    // the order asked for.
    ASSERT_TRUE(agent.QueryMeta(
        QString(), type,
        {QStringLiteral("Pump"), QStringLiteral("Scaled"), QStringLiteral("Int32")}));
    EXPECT_EQ(type.typeName, QStringLiteral("Plant"));
    ASSERT_EQ(type.FieldNum(), 3);
    EXPECT_EQ(type.FieldAt(0)->valueTypeId, int(QMetaType::Bool));
    // Scaled is stored as UInt16 but has a scale and an offset, so its field is a double.
    EXPECT_EQ(type.FieldAt(1)->valueTypeId, int(QMetaType::Double));
    EXPECT_EQ(type.FieldAt(2)->valueTypeId, int(QMetaType::LongLong));
    // The size is that of the registers, two of two bytes each, not the eight bytes of the
    // qlonglong that carries the value.
    EXPECT_EQ(type.FieldAt(2)->size, 4);
    EXPECT_FALSE(agent.QueryMeta(QString(), type, {QStringLiteral("Nothing")}));
    EXPECT_EQ(agent.errorString(), QStringLiteral("no tag named 'Nothing'"));
    // The failed query must leave the caller's type as the earlier one filled it.
    EXPECT_EQ(type.FieldNum(), 3);
}

TEST_F(ModbusAgentTest, AThousandTagsInAtMostTenRequests)
{
    MModbusMap map;
    for (int i = 0; i < 1000; ++i) {
        map.appendTag(makeTag(QStringLiteral("T%1").arg(i), MModbusTag::HoldingRegister, i,
                              MModbusTag::UInt16));
    }
    Words words(1000);
    for (int i = 0; i < 1000; ++i)
        words[i] = quint16(3 * i);
    server.put(QModbusDataUnit::HoldingRegisters, 0, words);
    auto agent = linkedAgent(map);
    // One Modbus request reads at most 125 registers, and 1000 / 125 = 8.
    EXPECT_EQ(agent->requestsPerPoll(), 8);
    // Lines the count up with the end of a poll, so that the difference below covers one whole
    // poll and not parts of two.
    ASSERT_TRUE(waitForPoll(*agent));
    const int before = server.reads;
    ASSERT_TRUE(waitForPoll(*agent));
    EXPECT_LE(server.reads - before, 10);
    EXPECT_EQ(server.reads - before, 8);
    MDataSet set;
    ASSERT_TRUE(agent->QueryData(QString(), set));
    // The steps run from 0 to 999 and touch each of the eight blocks of 125 registers, so a block
    // stored at the wrong offset would show.
    for (int i = 0; i < 1000; i += 111)
        EXPECT_EQ(valueOf(set, QStringLiteral("T%1").arg(i)), QVariant(qlonglong(3 * i)));
}

TEST_F(ModbusAgentTest, ReadsMergeOnlyTouchingRangesOfOneTable)
{
    MModbusMap map;
    map.setTags({
        makeTag(QStringLiteral("A"), MModbusTag::HoldingRegister, 0, MModbusTag::Float64),
        makeTag(QStringLiteral("B"), MModbusTag::HoldingRegister, 4, MModbusTag::Int32),
        makeTag(QStringLiteral("C"), MModbusTag::HoldingRegister, 7, MModbusTag::Int16),
        makeTag(QStringLiteral("D"), MModbusTag::InputRegister, 6, MModbusTag::Int16),
        makeTag(QStringLiteral("E"), MModbusTag::Coil, 0, MModbusTag::Bool),
        makeTag(QStringLiteral("F"), MModbusTag::Coil, 1999, MModbusTag::Bool),
    });
    // E and F, the first and last coils, are already in the map, so the tags are not in address
    // order. The agent has to order them by address to find one unbroken range of 2000, the most
    // coils a single request may read.
    for (int i = 1; i < 1999; i += 1)
        map.appendTag(
            makeTag(QStringLiteral("Bit%1").arg(i), MModbusTag::Coil, i, MModbusTag::Bool));
    // A, B in one request; C after a gap in another; D and the 2000 coils in one each.
    MModbusAgent agent(map);
    EXPECT_EQ(agent.requestsPerPoll(), 4);
    // The coil at 2000 touches the range but would make it 2001 long, so it costs a request of its
    // own. A new agent is built from the extended map to count it.
    map.appendTag(makeTag(QStringLiteral("G"), MModbusTag::Coil, 2000, MModbusTag::Bool));
    EXPECT_EQ(MModbusAgent(map).requestsPerPoll(), 5);
}

TEST_F(ModbusAgentTest, AnExceptionMarksOnlyItsTagsBad)
{
    MModbusMap map;
    map.setTags({
        makeTag(QStringLiteral("A"), MModbusTag::HoldingRegister, 0, MModbusTag::UInt16),
        makeTag(QStringLiteral("B"), MModbusTag::HoldingRegister, 1, MModbusTag::UInt16),
        makeTag(QStringLiteral("C"), MModbusTag::HoldingRegister, 500, MModbusTag::UInt16),
        makeTag(QStringLiteral("D"), MModbusTag::HoldingRegister, 501, MModbusTag::UInt32),
    });
    server.put(QModbusDataUnit::HoldingRegisters, 0, {11, 12});
    server.put(QModbusDataUnit::HoldingRegisters, 500, {13});
    auto agent = linkedAgent(map);
    freshPoll(*agent);
    EXPECT_EQ(agent->status(QStringLiteral("C")).quality(), MModbusTagStatus::Good);
    // C and D touch, so they are read by one request starting at 500. Refusing that start fails
    // both tags, while A and B come from the request starting at 0.
    server.refusedStarts.insert(500);
    freshPoll(*agent);
    MDataSet set;
    ASSERT_TRUE(agent->QueryData(QString(), set));
    EXPECT_EQ(valueOf(set, QStringLiteral("A")), QVariant(qlonglong(11)));
    EXPECT_EQ(agent->status(QStringLiteral("B")).quality(), MModbusTagStatus::Good);
    for (const QString &name : {QStringLiteral("C"), QStringLiteral("D")}) {
        const MModbusTagStatus s = agent->status(name);
        EXPECT_EQ(s.quality(), MModbusTagStatus::Bad);
        EXPECT_EQ(s.reason(), QStringLiteral("exception 2 (illegal data address)"));
        EXPECT_FALSE(valueOf(set, name).isValid());
    }
    // The value itself is invalid while the tag is bad, but the last good reading stays available
    // as the second value.
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("C"), 0).secondValue, QVariant(qlonglong(13)));
    server.refusedStarts.clear();
    // The link was never dropped, so the next whole poll is enough to make the tag good again.
    freshPoll(*agent);
    EXPECT_EQ(agent->status(QStringLiteral("C")).quality(), MModbusTagStatus::Good);
}

TEST(ModbusAgent, RefusesBadConnectionTextsAndInvalidMaps)
{
    MModbusMap map;
    map.setTags({makeTag(QStringLiteral("A"), MModbusTag::Coil, 0, MModbusTag::Int16)});
    // The constructor cannot return an error, so a bad map shows through errorString(), and such
    // an agent plans no requests.
    MModbusAgent agent(map);
    EXPECT_EQ(agent.errorString(),
              QStringLiteral("tag 'A': value type Int16 does not fit the table "
                             "Coil"));
    EXPECT_EQ(agent.requestsPerPoll(), 0);
    for (const char *text : {"localhost", "localhost:", ":502", "host:0", "host:65536", "h:x"}) {
        EXPECT_FALSE(agent.Connect(QLatin1String(text))) << text;
        // The map is invalid too, so this also checks that the error is about the connection text
        // and not the earlier one about the map.
        EXPECT_TRUE(agent.errorString().contains(QLatin1String("host:port"))) << text;
    }
}

TEST(ModbusAgent, ConnectionTextsAreCheckedBeforeAnyLookup)
{
    // Shared by every expected message; the rows below write {P} where it belongs, and the loop
    // puts it in before comparing.
    const QString prefix =
        QStringLiteral("is not of the form host:port with a port of 1 to 65535: ");
    struct Case
    {
        QString text;
        QString message;
    };
    // The message must not echo all of this: it quotes the first 60 characters and gives the full
    // length, 100004, which is the host plus the four characters of ":502".
    const QString longHost = QString(100000, QLatin1Char('a'));
    const Case refused[] = {
        {QStringLiteral("[::1"), QStringLiteral("'[::1' {P}the bracket is not closed")},
        {QStringLiteral("[::1]502"),
         QStringLiteral("'[::1]502' {P}no ':' and port after the brackets")},
        {QStringLiteral("[::1%lo]:502"),
         QStringLiteral("'[::1%lo]:502' {P}'::1%lo' in brackets is no IPv6 address")},
        {QStringLiteral("[1.2.3.4]:502"),
         QStringLiteral("'[1.2.3.4]:502' {P}'1.2.3.4' in brackets is no IPv6 address")},
        {QStringLiteral("a:b:15099"),
         QStringLiteral("'a:b:15099' {P}an IPv6 address must be written in brackets")},
        {QStringLiteral("::1:502"),
         QStringLiteral("'::1:502' {P}an IPv6 address must be written in brackets")},
        {QStringLiteral("%00:502"),
         QStringLiteral("'%00:502' {P}character U+0025 is not allowed in a host")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b:502"),
         QStringLiteral("'a\\u0000b:502' {P}character U+0000 is not allowed in a host")},
        {QStringLiteral("h\nx:502"),
         QStringLiteral("'h\\u000ax:502' {P}character U+000a is not allowed in a host")},
        {longHost + QStringLiteral(":502"),
         QString(QStringLiteral("'%1... (100004 characters)' {P}a host of 100000 characters is "
                                "longer than 253"))
             .arg(QString(60, QLatin1Char('a')))},
        {QStringLiteral(":502"), QStringLiteral("':502' {P}the host is empty")},
        {QStringLiteral("localhost"), QStringLiteral("'localhost' {P}there is no port")},
        {QStringLiteral("host:+502"),
         QStringLiteral("'host:+502' {P}the port is not a number of 1 to 65535")},
        {QStringLiteral("host: 502"),
         QStringLiteral("'host: 502' {P}the port is not a number of 1 to 65535")},
        {QStringLiteral("host:65536"),
         QStringLiteral("'host:65536' {P}the port is not a number of 1 to 65535")},
        {QStringLiteral("host:0"),
         QStringLiteral("'host:0' {P}the port is not a number of 1 to 65535")},
    };
    MModbusMap map;
    map.setTags({makeTag(QStringLiteral("A"), MModbusTag::HoldingRegister, 0, MModbusTag::UInt16)});
    MModbusAgent agent(map);
    for (const Case &c : refused) {
        EXPECT_FALSE(agent.Connect(c.text)) << c.text.left(40).toStdString();
        EXPECT_EQ(agent.errorString().toStdString(),
                  QString(c.message).replace(QLatin1String("{P}"), prefix).toStdString());
    }
    // 253 characters is the longest host accepted, and ports 1 and 65535 below are the two ends of
    // the port range.
    const QString host253 = QString(253, QLatin1Char('h'));
    for (const QString &text :
         {QStringLiteral("127.0.0.1:1"), QStringLiteral("[::1]:65535"),
          QStringLiteral("plc-7.site_b.example:502"), host253 + QStringLiteral(":502")}) {
        // True means only that the text was accepted and connecting has begun. Nothing needs to
        // listen at these addresses, and the test does not wait for a link.
        EXPECT_TRUE(agent.Connect(text)) << agent.errorString().toStdString();
        // The same agent is used for every text, so each attempt is ended before the next begins.
        agent.DisConnect(QString());
    }
}
