// The access registry: two-string keys, replacement, null agents, copies, the process-wide one.
#include "dataaccess/mdataaccess.h"
#include "dataaccess/mdataagent.h"

#include <gtest/gtest.h>

namespace {

// Gives the tests a view of the map, so that a lookup can be seen not to add entries.
class InspectableAccess : public MDataAccess
{
public:
    // Counts keys, including those whose agent is null.
    int EntryNum() const { return int(agentMap.size()); }
};

TEST(DataAccess, EmptyRegistryFindsNothingAndStaysEmpty)
{
    InspectableAccess access;
    EXPECT_EQ(access.GetAgent(QStringLiteral("plant"), QStringLiteral("tank")), nullptr);
    EXPECT_EQ(access.GetAgent(QString(), QString()), nullptr);
    // Reading a map through operator[] would insert a null entry for each unknown key; the count
    // would show that where the null results cannot.
    EXPECT_EQ(access.EntryNum(), 0);
}

TEST(DataAccess, KeyIsTheTwoStringsJoined)
{
    InspectableAccess access;
    MDataAgent agent;
    access.RegisterAgent(QStringLiteral("x"), QStringLiteral("yz"), &agent);
    EXPECT_EQ(access.GetAgent(QStringLiteral("x"), QStringLiteral("yz")), &agent);
    // "x" + "yz", "xy" + "z" and "xyz" + "" all give the key "xyz", so one entry answers all
    // three. "X" differs by case, and "x" + "y" is only the start of the key.
    EXPECT_EQ(access.GetAgent(QStringLiteral("xy"), QStringLiteral("z")), &agent);
    EXPECT_EQ(access.GetAgent(QStringLiteral("xyz"), QString()), &agent);
    EXPECT_EQ(access.GetAgent(QStringLiteral("X"), QStringLiteral("yz")), nullptr);
    EXPECT_EQ(access.GetAgent(QStringLiteral("x"), QStringLiteral("y")), nullptr);
    EXPECT_EQ(access.EntryNum(), 1);
}

TEST(DataAccess, SecondRegistrationReplacesTheFirst)
{
    InspectableAccess access;
    MDataAgent first;
    MDataAgent second;
    access.RegisterAgent(QStringLiteral("a"), QStringLiteral("b"), &first);
    // "ab" + "" is the same key as "a" + "b", so this overwrites the entry instead of adding one.
    access.RegisterAgent(QStringLiteral("ab"), QString(), &second);
    EXPECT_EQ(access.GetAgent(QStringLiteral("a"), QStringLiteral("b")), &second);
    EXPECT_EQ(access.EntryNum(), 1);
    // The registry does not own its agents, so the replaced one can still be called. A plain agent
    // answers false.
    EXPECT_FALSE(first.Connect(QStringLiteral("still alive")));
}

TEST(DataAccess, NullAgentHidesTheEntry)
{
    InspectableAccess access;
    MDataAgent agent;
    access.RegisterAgent(QStringLiteral("a"), QStringLiteral("b"), &agent);
    // Registering null overwrites the pointer but keeps the key. GetAgent then answers as for an
    // unknown key, while the entry count stays 1.
    access.RegisterAgent(QStringLiteral("a"), QStringLiteral("b"), nullptr);
    EXPECT_EQ(access.GetAgent(QStringLiteral("a"), QStringLiteral("b")), nullptr);
    EXPECT_EQ(access.EntryNum(), 1);
}

TEST(DataAccess, CopiesAreIndependent)
{
    MDataAccess access;
    MDataAgent first;
    MDataAgent second;
    access.RegisterAgent(QStringLiteral("a"), QStringLiteral("1"), &first);
    MDataAccess copy(access);
    MDataAccess assigned;
    assigned = access;
    // Both copies exist by now. The key "a2" goes into the source only, and the new agent for "a1"
    // into copy only.
    access.RegisterAgent(QStringLiteral("a"), QStringLiteral("2"), &second);
    copy.RegisterAgent(QStringLiteral("a"), QStringLiteral("1"), &second);
    for (MDataAccess *other : {&copy, &assigned})
        EXPECT_EQ(other->GetAgent(QStringLiteral("a"), QStringLiteral("2")), nullptr);
    // Source and assigned still hold the first agent for "a1"; a map shared between them and copy
    // would give the second.
    EXPECT_EQ(access.GetAgent(QStringLiteral("a"), QStringLiteral("1")), &first);
    EXPECT_EQ(assigned.GetAgent(QStringLiteral("a"), QStringLiteral("1")), &first);
    EXPECT_EQ(copy.GetAgent(QStringLiteral("a"), QStringLiteral("1")), &second);
}

TEST(DataAccess, DestroyingTheRegistryLeavesTheAgents)
{
    MDataAgent agent;
    {
        // The inner scope ends the registry's life before the agent's, so the call below runs
        // after the registry is gone.
        MDataAccess access;
        access.RegisterAgent(QStringLiteral("a"), QStringLiteral("b"), &agent);
    }
    EXPECT_FALSE(agent.Connect(QString()));
}

TEST(DataAccess, InstanceIsOneRegistry)
{
    MDataAccess *access = MDataAccess::Instance();
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(MDataAccess::Instance(), access);
    MDataAgent agent;
    access->RegisterAgent(QStringLiteral("test."), QStringLiteral("instance"), &agent);
    EXPECT_EQ(MDataAccess::Instance()->GetAgent(QStringLiteral("test.instance"), QString()),
              &agent);
    // The agent is local but the registry outlives this test, so the pointer has to be cleared
    // before returning. The key itself stays behind with a null agent.
    access->RegisterAgent(QStringLiteral("test."), QStringLiteral("instance"), nullptr);
}

} // namespace
