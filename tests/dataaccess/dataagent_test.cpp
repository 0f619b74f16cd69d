// Data agents: the do-nothing defaults, and a derived agent called through the base class.
#include "dataaccess/mdataaccess.h"
#include "dataaccess/mdataagent.h"
#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"

#include <QVariant>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Overrides three operations and leaves the others to the base class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor" // as MDataAgent, see there
class RecordingAgent : public MDataAgent
{
public:
    using MDataAgent::InsertData;
    using MDataAgent::QueryData;

    // Keeps the text in sourceName, a member inherited from MDataAgent, where Source() and the
    // copy test find it.
    bool Connect(const QString &sConnection) override
    {
        sourceName = sConnection;
        return true;
    }
    // Stores the query text in the field "Query", so that a caller can see which text arrived. The
    // set needs a field of that name, which the fixture adds.
    bool QueryData(const QString &sQuery, MDataSet &set) override
    {
        MDataFieldValue v{QVariant(sQuery)};
        set.SetFieldValue(v, QStringLiteral("Query"));
        return true;
    }
    // The length stands in for a result: "abc" gives a QVariant holding 3.
    QVariant InsertData(const QString &sQuery) override { return sQuery.size(); }

    QString Source() const { return sourceName; }
};
#pragma GCC diagnostic pop

// One operation with its arguments already bound. The name labels failures, and isDefaultResult
// and the skip list in RegisteredAgentAnswersThroughTheBase also compare it, so renaming an entry
// means changing those too.
struct DefaultCall
{
    const char *name;
    // Results are wrapped in QVariant so that operations returning bool and those returning
    // QVariant fit one signature.
    std::function<QVariant(MDataAgent &)> call;
};

// Every operation of the base class, called with arguments that a working agent would act on.
std::vector<DefaultCall> defaultCalls(MDataType &type, MDataSet &set, MDataFieldType &field)
{
    // These locals are captured by copy because the calls run after this function has returned.
    // The type, set and field are captured by reference and must outlive the returned list.
    const QString s = QStringLiteral("Level");
    const QStringList fields{s};
    return {
        {"Connect", [=](MDataAgent &a) { return QVariant(a.Connect(s)); }},
        {"DisConnect", [=](MDataAgent &a) { return QVariant(a.DisConnect(s)); }},
        {"QueryMeta",
         [&, s, fields](MDataAgent &a) { return QVariant(a.QueryMeta(s, type, fields)); }},
        {"QueryMetaById",
         [&, s, fields](MDataAgent &a) { return QVariant(a.QueryMetaById(s, type, fields)); }},
        {"QueryMetaByName",
         [&, s, fields](MDataAgent &a) { return QVariant(a.QueryMetaByName(s, type, fields)); }},
        {"QueryData(3)",
         [&, s, fields](MDataAgent &a) { return QVariant(a.QueryData(s, fields, set)); }},
        {"QueryData(2)", [&, s](MDataAgent &a) { return QVariant(a.QueryData(s, set)); }},
        {"QueryMultiData",
         [&](MDataAgent &a) {
             QList<MDataSet *> sets{&set};
             return QVariant(a.QueryMultiData(sets));
         }},
        {"QueryChild",
         [&, s, fields](MDataAgent &a) { return QVariant(a.QueryChild(1, s, fields, set)); }},
        {"RegetData", [&](MDataAgent &a) { return QVariant(a.RegetData(set)); }},
        {"InsertData(2)", [=](MDataAgent &a) { return a.InsertData(1, s); }},
        {"InsertData(1)", [=](MDataAgent &a) { return a.InsertData(s); }},
        {"DeleteData",
         [=](MDataAgent &a) {
             return QVariant(a.DeleteData(s, {1, 2}));
         }},
        {"UpdateData", [&](MDataAgent &a) { return QVariant(a.UpdateData(set)); }},
        {"UpdateField(set)", [&](MDataAgent &a) { return QVariant(a.UpdateField(set, 0, 0)); }},
        {"UpdateField(field)",
         [&, s](MDataAgent &a) { return QVariant(a.UpdateField(1, field, s)); }},
        {"UpdateField(name)", [=](MDataAgent &a) { return QVariant(a.UpdateField(1, s, s)); }},
    };
}

bool isDefaultResult(const char *name, const QVariant &result)
{
    // The prefix covers both overloads, "InsertData(1)" and "InsertData(2)", whose default is an
    // invalid QVariant. For the others the type is checked as well as the value, since an invalid
    // QVariant also converts to false.
    const bool insert = QByteArray(name).startsWith("InsertData");
    return insert ? !result.isValid() : result.userType() == QMetaType::Bool && !result.toBool();
}

// Supplies the arguments for defaultCalls: an empty type, a set whose field "Query" holds
// "before", and a field named "Level".
class DataAgent : public ::testing::Test
{
protected:
    DataAgent()
    {
        set.DataType().AddStringField(QStringLiteral("Query"));
        MDataFieldValue v{QVariant(QStringLiteral("before"))};
        set.SetFieldValue(v, QStringLiteral("Query"));
        // Filling the set may mark it as changed. Clearing the mark here lets IsChanged report
        // only what a test does afterwards.
        set.SetChanged(false);
        field.name = QStringLiteral("Level");
    }

    MDataType type;
    MDataSet set;
    MDataFieldType field;
};

TEST_F(DataAgent, PlainAgentDoesNothing)
{
    MDataAgent agent;
    // The calls share one set, so it is checked after each of them and a failure names the
    // operation that touched it.
    for (const DefaultCall &c : defaultCalls(type, set, field)) {
        EXPECT_TRUE(isDefaultResult(c.name, c.call(agent))) << c.name;
        EXPECT_EQ(set.DataNum(), 1) << c.name;
        EXPECT_FALSE(set.IsChanged()) << c.name;
    }
    // The three QueryMeta operations were given this type and must not have added fields to it.
    EXPECT_EQ(type.FieldNum(), 0);
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("Query")).value.toString(),
              QStringLiteral("before"));
}

TEST_F(DataAgent, RegisteredAgentAnswersThroughTheBase)
{
    RecordingAgent derived;
    MDataAccess access;
    access.RegisterAgent(QStringLiteral("csv"), QStringLiteral("plant"), &derived);
    ASSERT_EQ(access.GetAgent(QStringLiteral("csv"), QStringLiteral("plant")), &derived);
    // Calls go through a base reference, so only virtual dispatch can reach the overrides; without
    // it they would return the defaults.
    MDataAgent &agent = *access.GetAgent(QStringLiteral("csv"), QStringLiteral("plant"));
    EXPECT_TRUE(agent.Connect(QStringLiteral("plant")));
    EXPECT_EQ(derived.Source(), QStringLiteral("plant"));
    EXPECT_TRUE(agent.QueryData(QStringLiteral("tank"), set));
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("Query")).value.toString(), QStringLiteral("tank"));
    EXPECT_EQ(agent.InsertData(QStringLiteral("abc")), QVariant(3));

    // The QueryData call above wrote to the set. Any mark it left is cleared, so that the check
    // after the loop concerns the inherited operations alone.
    set.SetChanged(false);
    for (const DefaultCall &c : defaultCalls(type, set, field)) {
        const QByteArray name(c.name);
        // Skips exactly the three overridden operations. "QueryData(3)" and "InsertData(2)" stay
        // in the loop, because overriding one overload leaves the other with its default.
        if (name == "Connect" || name == "QueryData(2)" || name == "InsertData(1)")
            continue;
        EXPECT_TRUE(isDefaultResult(c.name, c.call(agent))) << c.name;
    }
    EXPECT_FALSE(set.IsChanged());
}

TEST(DataAgentCopy, CopiesTheSourceText)
{
    RecordingAgent a;
    a.Connect(QStringLiteral("plant"));
    // Copy construction and assignment are both tried, as each has to carry over the text held in
    // the base class.
    RecordingAgent b(a);
    EXPECT_EQ(b.Source(), QStringLiteral("plant"));
    RecordingAgent c;
    c = a;
    EXPECT_EQ(c.Source(), QStringLiteral("plant"));
    // Connecting the original again must not reach the copy, which keeps its own text.
    a.Connect(QStringLiteral("other"));
    EXPECT_EQ(b.Source(), QStringLiteral("plant"));
}

} // namespace
