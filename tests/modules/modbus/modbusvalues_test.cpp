// Tags, statuses and maps are values: a change to one never shows in another, not in a copy,
// not in a tag made with the defaults, not in what an agent holds.
#include "modbustesting.h"

#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace {

// The settings of a default tag, as its documentation gives them.
void expectDefaultTag(const MModbusTag &t)
{
    // This list matches the settings in the parameter list below one for one. A new setting
    // belongs in both, or a change leaking into other tags would go unnoticed. Exact comparison of
    // the doubles is fine, since the defaults are not computed.
    EXPECT_TRUE(t.name().isEmpty());
    EXPECT_EQ(t.unitId(), 1);
    EXPECT_EQ(t.table(), MModbusTag::HoldingRegister);
    EXPECT_EQ(t.address(), 0);
    EXPECT_EQ(t.valueType(), MModbusTag::UInt16);
    EXPECT_EQ(t.wordOrder(), MModbusTag::BigEndian);
    EXPECT_EQ(t.byteOrder(), MModbusTag::BigEndian);
    EXPECT_EQ(t.scale(), 1.0);
    EXPECT_EQ(t.offset(), 0.0);
    EXPECT_EQ(t.deadband(), 0.0);
    EXPECT_FALSE(t.isWritable());
}

// One row of the parameterized test: a setter call paired with the check that recognizes its
// effect.
struct Setting
{
    // Becomes the suffix of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char *name;
    std::function<void(MModbusTag &)> change;
    // Whether the tag shows the value `change` gave it.
    std::function<bool(const MModbusTag &)> changed;
};

// GoogleTest finds this through the namespace of Setting when it describes a parameter. Without it
// a failure would print the raw bytes of the struct.
void PrintTo(const Setting &s, std::ostream *os)
{
    *os << s.name;
}

class ModbusTagSetting : public ::testing::TestWithParam<Setting>
{
};

// Follows one changed tag through copying, assignment and moving. The original and a newly made
// default tag are both checked after the change, because a setter writing into data shared between
// default tags would spoil either of them.
TEST_P(ModbusTagSetting, ChangesOnlyTheTagItIsGivenTo)
{
    const Setting &s = GetParam();
    const MModbusTag original;
    MModbusTag copy = original;
    s.change(copy);
    EXPECT_TRUE(s.changed(copy));
    expectDefaultTag(original);
    expectDefaultTag(MModbusTag());

    MModbusTag assigned;
    assigned = copy;
    EXPECT_TRUE(s.changed(assigned));
    // Changes the source again after it was assigned from, so the setter also runs on a tag whose
    // data another tag may share. The moved-to tag must still show the value; the moved-from one
    // is not read again.
    s.change(copy);
    MModbusTag moved = std::move(copy);
    EXPECT_TRUE(s.changed(moved));
}

INSTANTIATE_TEST_SUITE_P(
    Each, ModbusTagSetting,
    ::testing::Values(
        Setting{"Name", [](MModbusTag &t) { t.setName(QStringLiteral("Level")); },
                [](const MModbusTag &t) { return t.name() == QLatin1String("Level"); }},
        Setting{"Unit", [](MModbusTag &t) { t.setUnitId(7); },
                [](const MModbusTag &t) { return t.unitId() == 7; }},
        Setting{"Table", [](MModbusTag &t) { t.setTable(MModbusTag::Coil); },
                [](const MModbusTag &t) { return t.table() == MModbusTag::Coil; }},
        Setting{"Address", [](MModbusTag &t) { t.setAddress(65535); },
                [](const MModbusTag &t) { return t.address() == 65535; }},
        Setting{"ValueType", [](MModbusTag &t) { t.setValueType(MModbusTag::Float64); },
                [](const MModbusTag &t) {
                    // The width follows from the type: 64 bits fill four registers of 16 bits.
                    return t.valueType() == MModbusTag::Float64 && t.width() == 4;
                }},
        Setting{"WordOrder", [](MModbusTag &t) { t.setWordOrder(MModbusTag::LittleEndian); },
                [](const MModbusTag &t) { return t.wordOrder() == MModbusTag::LittleEndian; }},
        Setting{"ByteOrder", [](MModbusTag &t) { t.setByteOrder(MModbusTag::LittleEndian); },
                [](const MModbusTag &t) { return t.byteOrder() == MModbusTag::LittleEndian; }},
        Setting{"Scale", [](MModbusTag &t) { t.setScale(0.1); },
                [](const MModbusTag &t) { return t.scale() == 0.1; }},
        Setting{"Offset", [](MModbusTag &t) { t.setOffset(-1.25); },
                [](const MModbusTag &t) { return t.offset() == -1.25; }},
        Setting{"Deadband", [](MModbusTag &t) { t.setDeadband(0.5); },
                [](const MModbusTag &t) { return t.deadband() == 0.5; }},
        Setting{"Writable", [](MModbusTag &t) { t.setWritable(true); },
                [](const MModbusTag &t) { return t.isWritable(); }}),
    [](const ::testing::TestParamInfo<Setting> &info) { return std::string(info.param.name); });

TEST(ModbusValues, AStatusChangesAlone)
{
    const MModbusTagStatus original;
    MModbusTagStatus copy = original;
    copy.setQuality(MModbusTagStatus::Good);
    copy.setValue(QVariant(42));
    copy.setLastGood(QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC));
    // An empty reason has to replace the default text and not fall back to it, as the last check
    // on the copy shows.
    copy.setReason(QString());
    // Looks at the status the copy was made from and at a new one, so a change leaking into shared
    // default data would show too.
    for (const MModbusTagStatus &s : {original, MModbusTagStatus()}) {
        EXPECT_EQ(s.quality(), MModbusTagStatus::Bad);
        EXPECT_FALSE(s.value().isValid());
        EXPECT_FALSE(s.lastGood().isValid());
        EXPECT_EQ(s.reason(), QStringLiteral("not read yet"));
    }
    EXPECT_EQ(copy.quality(), MModbusTagStatus::Good);
    EXPECT_EQ(copy.value(), QVariant(42));
    EXPECT_EQ(copy.lastGood().toMSecsSinceEpoch(), 1000);
    EXPECT_TRUE(copy.reason().isEmpty());
}

TEST(ModbusValues, AMapAndTheTagsItGaveChangeAlone)
{
    MModbusMap map = twoRegisters();
    map.setName(QStringLiteral("Plant"));
    // Taken before the changes below, this copy must keep two tags and the name "Plant" while the
    // map grows to three.
    const MModbusMap before = map;
    QVector<MModbusTag> tags = map.tags();
    // Changes B in the vector the map handed out; the map's own B stays read-only until a changed
    // vector is given back through setTags.
    tags[1].setWritable(true);
    EXPECT_FALSE(map.tags().at(1).isWritable());

    map.appendTag(makeTag(QStringLiteral("C"), MModbusTag::Coil, 0, MModbusTag::Bool));
    map.setName(QStringLiteral("Other"));
    EXPECT_EQ(before.tags().size(), 2);
    EXPECT_EQ(before.name(), QStringLiteral("Plant"));
    EXPECT_EQ(map.tags().size(), 3);
    // An appended tag goes to the end, here index 2 after A and B; -1 stands for a name the map
    // does not hold.
    EXPECT_EQ(map.indexOf(QStringLiteral("C")), 2);
    EXPECT_EQ(before.indexOf(QStringLiteral("C")), -1);
}

// What a host does with the status or the map an agent gives it stays with the host.
TEST(ModbusValues, AnAgentKeepsItsOwnStatusAndMap)
{
    // The agent is never connected, so its statuses stay at "not read yet" and no poll can alter
    // them between the checks.
    MModbusAgent agent(twoRegisters());
    MModbusTagStatus s = agent.status(QStringLiteral("A"));
    s.setQuality(MModbusTagStatus::Good);
    s.setReason(QString());
    EXPECT_EQ(agent.status(QStringLiteral("A")).quality(), MModbusTagStatus::Bad);
    EXPECT_EQ(agent.status(QStringLiteral("A")).reason(), QStringLiteral("not read yet"));

    MModbusMap map = agent.map();
    QVector<MModbusTag> tags = map.tags();
    tags[0].setName(QStringLiteral("Renamed"));
    // Puts the renamed tag into the local map only; the agent still knows it as "A".
    map.setTags(tags);
    EXPECT_EQ(agent.map().tags().at(0).name(), QStringLiteral("A"));
    // Asking for an unknown name gives the same reason as a tag not read so far, so the reason
    // cannot tell the two apart.
    EXPECT_EQ(agent.status(QStringLiteral("Renamed")).reason(), QStringLiteral("not read yet"));
    // The write is turned down at once by its return value, and although the agent has no link
    // either, the error names the missing tag.
    EXPECT_FALSE(agent.writeValue(QStringLiteral("Renamed"), 1));
    EXPECT_EQ(agent.errorString(), QStringLiteral("no tag named 'Renamed'"));
}

// 7 is a value of ValueType (its range holds 0 to 7) but none of its enumerators: it has no
// name, rather than one read from beyond the list of names.
TEST(ModbusValues, AValueTypeOfNoEnumeratorHasNoName)
{
    // A proper enumerator is checked as well, since a function that returned an empty name for
    // everything would pass the second check alone.
    EXPECT_EQ(MModbusTag::valueTypeName(MModbusTag::Float64), QStringLiteral("Float64"));
    EXPECT_TRUE(MModbusTag::valueTypeName(MModbusTag::ValueType(7)).isEmpty());
}

} // namespace
