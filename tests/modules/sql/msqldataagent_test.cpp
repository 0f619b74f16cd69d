// The SQL agent against both backends: one table of cases, run on SQLite in memory and on a
// database of the throwaway PostgreSQL cluster.
#include "support/sqlbackends.h"

#include <datamodel/mdatafieldtype.h>
#include <datamodel/mdataobject.h>
#include <datamodel/mdataset.h>
#include <sql/msqldataagent.h>

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

class SqlAgentTest : public testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(database.connection().isEmpty()) << qPrintable(database.error());
        ASSERT_TRUE(agent.Connect(database.connection())) << qPrintable(agent.errorString());
    }

    // Runs SQL directly on the agent's connection, as another program would.
    void run(const QString &statement)
    {
        QSqlQuery query(agent.database());
        ASSERT_TRUE(query.exec(statement)) << qPrintable(query.lastError().text());
    }

    QVariant scalar(const QString &statement)
    {
        QSqlQuery query(agent.database());
        if (!query.exec(statement) || !query.next())
            return QStringLiteral("query failed: ") + query.lastError().text();
        return query.value(0);
    }

    void makeTanks()
    {
        run(QStringLiteral("CREATE TABLE tanks (id %1, name VARCHAR(40) NOT NULL DEFAULT 'new', "
                           "level DOUBLE PRECISION, counter BIGINT, active BOOLEAN, note TEXT, "
                           "raw %2, stamp TIMESTAMP)")
                .arg(database.serialKey(), database.bytesType()));
        run(QStringLiteral("INSERT INTO tanks (id, name, level, counter, active, note) VALUES "
                           "(1, 'north', 12.5, 9007199254740993, TRUE, NULL), "
                           "(2, 'south', 80.25, -4, FALSE, 'drained'), "
                           "(3, 'east', 97.0, 0, TRUE, 'x')"));
        if (GetParam() == Backend::PostgreSQL)
            run(QStringLiteral("SELECT setval(pg_get_serial_sequence('tanks', 'id'), 3)"));
    }

    void setValue(MDataSet &set, const char *field, int record, const QVariant &value)
    {
        MDataFieldValue v(value);
        set.SetFieldValue(v, QString::fromLatin1(field), record);
    }

    TestDatabase database{GetParam()};
    MSqlDataAgent agent;
};

TEST_P(SqlAgentTest, QueryMetaMapsDeclaredTypesSizesAndKey)
{
    makeTanks();
    MDataType type;
    ASSERT_TRUE(agent.QueryMeta(QStringLiteral("tanks"), type, {}))
        << qPrintable(agent.errorString());
    struct Expected
    {
        const char *name;
        int valueType;
        int size;
    };
    // SQLite keeps 64 bits in every integer column.
    const int idType = GetParam() == Backend::SQLite ? 4 : 2;
    const Expected expected[] = {{"id", idType, 0}, {"name", 10, 40}, {"level", 6, 0},
                                 {"counter", 4, 0}, {"active", 1, 0}, {"note", 10, 0},
                                 {"raw", 12, 0},    {"stamp", 16, 0}};
    ASSERT_EQ(type.FieldNum(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(type.FieldAt(i)->name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(type.FieldAt(i)->valueTypeId, expected[i].valueType);
        EXPECT_EQ(type.FieldAt(i)->size, expected[i].size);
    }
    ASSERT_NE(type.GetKeyField(), nullptr);
    EXPECT_EQ(type.GetKeyField()->name, QStringLiteral("id"));
    EXPECT_EQ(type.typeName, QStringLiteral("tanks"));

    ASSERT_TRUE(agent.QueryMeta(QStringLiteral("tanks"), type, {QStringLiteral("level")}));
    EXPECT_EQ(type.FieldNum(), 1);
}

TEST_P(SqlAgentTest, QueryDataReadsTypedValuesAndKeys)
{
    makeTanks();
    MDataSet set;
    ASSERT_TRUE(agent.QueryData(QStringLiteral("tanks"), set)) << qPrintable(agent.errorString());
    ASSERT_EQ(set.DataNum(), 3);
    EXPECT_EQ(set.DataAt(1)->objId, QVariant(2));
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("name"), 1).value,
              QVariant(QStringLiteral("south")));
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("level"), 1).value, QVariant(80.25));
    // Beyond a double's precision: read as a 64-bit integer, not through text or double.
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("counter"), 0).value,
              QVariant(qlonglong(9007199254740993LL)));
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("active"), 0).value, QVariant(true));
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("active"), 1).value, QVariant(false));
    EXPECT_FALSE(set.GetFieldValue(QStringLiteral("note"), 0).value.isValid());
    EXPECT_FALSE(set.IsChanged());
}

// A read on the same agent from inside a row handler of readRows would end the outer read's
// cursor and transaction: each is refused with an error, and the outer read goes on to its end.
TEST_P(SqlAgentTest, ReadsInsideARowHandlerAreRefused)
{
    makeTanks();
    MDataSet filled;
    ASSERT_TRUE(agent.QueryData(QStringLiteral("tanks"), filled))
        << qPrintable(agent.errorString());
    const std::vector<std::pair<QString, std::function<bool()>>> inner = {
        {QStringLiteral("readRows"),
         [&] {
             MDataSet set;
             return agent.readRows(QStringLiteral("tanks"), set, [](int) { return true; });
         }},
        {QStringLiteral("QueryData"),
         [&] {
             MDataSet set;
             return agent.QueryData(QStringLiteral("SELECT id, name FROM tanks"), set);
         }},
        {QStringLiteral("QueryData"), [&] { return agent.RegetData(filled); }},
    };
    for (const auto &[name, call] : inner) {
        MDataSet set;
        QStringList names;
        bool innerDone = true;
        QString innerError;
        const bool outerDone = agent.readRows(
            QStringLiteral("SELECT id, name FROM tanks ORDER BY id"), set, [&](int row) {
                names.append(set.GetFieldValue(QStringLiteral("name"), 0).value.toString());
                if (row == 1) {
                    innerDone = call();
                    innerError = agent.errorString();
                }
                return true;
            });
        EXPECT_TRUE(outerDone) << qPrintable(name) << ": " << qPrintable(agent.errorString());
        EXPECT_EQ(names, QStringList({QStringLiteral("north"), QStringLiteral("south"),
                                      QStringLiteral("east")}))
            << qPrintable(name);
        EXPECT_FALSE(innerDone) << qPrintable(name);
        EXPECT_TRUE(innerError.startsWith(name + QStringLiteral(" is refused inside a row "
                                                                "handler of readRows")))
            << qPrintable(innerError);
    }
    // After the outer read, the agent reads again.
    MDataSet set;
    EXPECT_TRUE(agent.QueryData(QStringLiteral("tanks"), set)) << qPrintable(agent.errorString());
    EXPECT_EQ(set.DataNum(), 3);
}

TEST_P(SqlAgentTest, SelectUsesTheSetsTableAndRegetRunsItAgain)
{
    makeTanks();
    MDataSet set;
    set.DataType().typeName = QStringLiteral("tanks");
    ASSERT_TRUE(agent.QueryData(
        QStringLiteral("SELECT id, counter, name FROM tanks WHERE level > 50 ORDER BY id"), set))
        << qPrintable(agent.errorString());
    ASSERT_EQ(set.DataNum(), 2);
    ASSERT_EQ(set.DataType().FieldNum(), 3);
    EXPECT_EQ(set.DataType().FieldAt(1)->valueTypeId, 4);
    EXPECT_EQ(set.DataAt(0)->objId, QVariant(2));
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("counter"), 0).value, QVariant(qlonglong(-4)));

    run(QStringLiteral("UPDATE tanks SET level = 60 WHERE id = 1"));
    ASSERT_TRUE(agent.RegetData(set)) << qPrintable(agent.errorString());
    ASSERT_EQ(set.DataNum(), 3);
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("name"), 0).value,
              QVariant(QStringLiteral("north")));

    MDataSet stranger;
    EXPECT_FALSE(agent.RegetData(stranger));
}

TEST_P(SqlAgentTest, UpdateDataWritesOnlyChangedValuesAndInsertsNewRecords)
{
    makeTanks();
    MDataSet set;
    ASSERT_TRUE(agent.QueryData(QStringLiteral("tanks"), set));
    setValue(set, "level", 0, 55.5);
    // Another writer changes a value this set did not touch: it must survive.
    run(QStringLiteral("UPDATE tanks SET name = 'renamed' WHERE id = 1"));
    const int added = set.DataNum();
    setValue(set, "name", added, QStringLiteral("west"));
    setValue(set, "level", added, 3.0);

    ASSERT_TRUE(agent.UpdateData(set)) << qPrintable(agent.errorString());
    EXPECT_FALSE(set.IsChanged());
    EXPECT_EQ(scalar(QStringLiteral("SELECT level FROM tanks WHERE id = 1")).toDouble(), 55.5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT name FROM tanks WHERE id = 1")).toString(),
              QStringLiteral("renamed"));
    const QVariant newKey = set.DataAt(added)->objId;
    ASSERT_TRUE(newKey.isValid());
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("id"), added).value, newKey);
    EXPECT_EQ(scalar(QStringLiteral("SELECT name FROM tanks WHERE id = %1").arg(newKey.toInt()))
                  .toString(),
              QStringLiteral("west"));

    setValue(set, "note", 2, QStringLiteral("only this"));
    setValue(set, "level", 2, 1.0);
    ASSERT_TRUE(agent.UpdateField(set, set.DataType().FieldIndex(QStringLiteral("note")), 2));
    EXPECT_EQ(scalar(QStringLiteral("SELECT note FROM tanks WHERE id = 3")).toString(),
              QStringLiteral("only this"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT level FROM tanks WHERE id = 3")).toDouble(), 97.0);
    EXPECT_TRUE(set.IsChanged()) << "the level was not written and stays marked";
}

TEST_P(SqlAgentTest, FailedWriteRollsBackAndKeepsChangeFlags)
{
    makeTanks();
    MDataSet set;
    ASSERT_TRUE(agent.QueryData(QStringLiteral("tanks"), set));
    setValue(set, "level", 0, 1.5);
    setValue(set, "name", 3, QStringLiteral("new one"));
    // NULL into a NOT NULL column fails the last statement of the transaction.
    setValue(set, "name", 2, QVariant());

    EXPECT_FALSE(agent.UpdateData(set));
    EXPECT_TRUE(agent.errorString().contains(QStringLiteral("tanks")))
        << qPrintable(agent.errorString());
    EXPECT_EQ(scalar(QStringLiteral("SELECT level FROM tanks WHERE id = 1")).toDouble(), 12.5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tanks")).toInt(), 3);
    EXPECT_TRUE(set.DataAt(0)->FieldAt(set.DataType().FieldIndex(QStringLiteral("level"))).changed);
    EXPECT_TRUE(set.DataAt(2)->IsChanged());
    EXPECT_FALSE(set.DataAt(3)->objId.isValid());

    // A record that someone else deleted is not reported as written.
    setValue(set, "name", 2, QStringLiteral("east"));
    run(QStringLiteral("DELETE FROM tanks WHERE id = 2"));
    setValue(set, "level", 1, 7.0);
    EXPECT_FALSE(agent.UpdateData(set));
    EXPECT_TRUE(agent.errorString().contains(QStringLiteral("no longer")))
        << qPrintable(agent.errorString());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tanks")).toInt(), 2);
}

TEST_P(SqlAgentTest, InsertAndDeleteByKey)
{
    makeTanks();
    const QVariant chosen = agent.InsertData(QVariant(42), QStringLiteral("tanks"));
    EXPECT_EQ(chosen, QVariant(42)) << qPrintable(agent.errorString());
    const QVariant given = agent.InsertData(QStringLiteral("tanks"));
    ASSERT_TRUE(given.isValid()) << qPrintable(agent.errorString());
    EXPECT_EQ(scalar(QStringLiteral("SELECT name FROM tanks WHERE id = %1").arg(given.toInt()))
                  .toString(),
              QStringLiteral("new"));
    EXPECT_FALSE(agent.InsertData(QVariant(42), QStringLiteral("tanks")).isValid())
        << "a duplicate key";
    ASSERT_TRUE(agent.DeleteData(QStringLiteral("tanks"), {42, given, 1000}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tanks")).toInt(), 3);
}

TEST_P(SqlAgentTest, HostileValuesComeBackAsTheyWere)
{
    makeTanks();
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    bytes.append(QByteArray(16, '\0'));
    const QStringList texts = {
        QStringLiteral("'); DROP TABLE tanks; --"),
        QStringLiteral("\"quoted\" 'single' `back` ;;; \\ \\' %s %1 ?"),
        QStringLiteral("\u00e9\u4e2d\u6587 \U0001F600 \t\r\n end"),
    };
    MDataSet set;
    ASSERT_TRUE(agent.QueryData(QStringLiteral("tanks"), set));
    for (int i = 0; i < texts.size(); ++i)
        setValue(set, "note", i, texts.at(i));
    setValue(set, "raw", 0, bytes);
    ASSERT_TRUE(agent.UpdateData(set)) << qPrintable(agent.errorString());

    MDataSet back;
    ASSERT_TRUE(agent.QueryData(QStringLiteral("tanks"), back));
    ASSERT_EQ(back.DataNum(), 3);
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(back.GetFieldValue(QStringLiteral("note"), i).value.toString(), texts.at(i));
    EXPECT_EQ(back.GetFieldValue(QStringLiteral("raw"), 0).value.toByteArray(), bytes);

    // Text with NUL characters: SQLite keeps it; PostgreSQL text cannot hold one and the
    // write is refused as a whole.
    const QString withNul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
    setValue(back, "note", 1, withNul);
    setValue(back, "level", 0, 5.0);
    if (GetParam() == Backend::SQLite) {
        ASSERT_TRUE(agent.UpdateData(back)) << qPrintable(agent.errorString());
        ASSERT_TRUE(agent.QueryData(QStringLiteral("tanks"), set));
        EXPECT_EQ(set.GetFieldValue(QStringLiteral("note"), 1).value.toString(), withNul);
    } else {
        EXPECT_FALSE(agent.UpdateData(back));
        EXPECT_FALSE(agent.errorString().isEmpty());
        EXPECT_EQ(scalar(QStringLiteral("SELECT level FROM tanks WHERE id = 1")).toDouble(), 12.5);
        EXPECT_TRUE(back.IsChanged());
    }
}

TEST_P(SqlAgentTest, NamesThatAreNotTheTablesAreRefused)
{
    makeTanks();
    MDataSet set;
    EXPECT_FALSE(agent.QueryData(QStringLiteral("pumps"), set));
    EXPECT_TRUE(agent.errorString().contains(QStringLiteral("'pumps'")))
        << qPrintable(agent.errorString());
    MDataType type;
    EXPECT_FALSE(agent.QueryMeta(QStringLiteral("pumps"), type, {}));
    EXPECT_TRUE(agent.errorString().contains(QStringLiteral("no table 'pumps'")))
        << qPrintable(agent.errorString());
    EXPECT_FALSE(agent.QueryMeta(QStringLiteral("tanks"), type,
                                 {QStringLiteral("level; DROP TABLE tanks")}));
    EXPECT_TRUE(agent.errorString().contains(QStringLiteral("not a column")))
        << qPrintable(agent.errorString());
    EXPECT_FALSE(
        agent.QueryData(QStringLiteral("tanks"), {QStringLiteral("id\" FROM tanks; --")}, set));
    EXPECT_FALSE(agent.DeleteData(QStringLiteral("tanks; DROP TABLE tanks"), {1}));

    ASSERT_TRUE(agent.QueryData(QStringLiteral("tanks"), set));
    auto *stray = new MDataFieldType;
    stray->name = QStringLiteral("name\" = 'x', \"level");
    set.DataType().AddField(stray);
    setValue(set, "name\" = 'x', \"level", 0, QStringLiteral("x"));
    EXPECT_FALSE(agent.UpdateData(set));
    EXPECT_TRUE(agent.errorString().contains(QStringLiteral("is not a column of table 'tanks'")))
        << qPrintable(agent.errorString());
    set.DataType().typeName = QStringLiteral("tanks\"; DROP TABLE tanks; --");
    EXPECT_FALSE(agent.UpdateData(set));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tanks")).toInt(), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT name FROM tanks WHERE id = 1")).toString(),
              QStringLiteral("north"));
}

TEST_P(SqlAgentTest, ColumnOfUnsupportedTypeIsNamed)
{
    // SQLite gives POINT integer affinity (its name holds "INT"); a name of none of its
    // affinity words has NUMERIC affinity, which holds integers, reals and text alike.
    const QString typeName =
        GetParam() == Backend::SQLite ? QStringLiteral("geometry") : QStringLiteral("point");
    run(QStringLiteral("CREATE TABLE places (id INTEGER PRIMARY KEY, pos %1)").arg(typeName));
    MDataType type;
    EXPECT_FALSE(agent.QueryMeta(QStringLiteral("places"), type, {}));
    EXPECT_TRUE(agent.errorString().contains(QStringLiteral("'pos'")) &&
                agent.errorString().contains(typeName))
        << qPrintable(agent.errorString());
    MDataSet set;
    EXPECT_FALSE(agent.QueryData(QStringLiteral("places"), set));
    EXPECT_EQ(set.DataType().FieldNum(), 0);
    EXPECT_TRUE(agent.QueryMeta(QStringLiteral("places"), type, {QStringLiteral("id")}));
}

TEST_P(SqlAgentTest, UnreachableDatabaseGivesActionableError)
{
    MSqlDataAgent other;
    QString text;
    QString secret;
    if (GetParam() == Backend::SQLite) {
        text = QStringLiteral("/nonexistent-folder/plant.db");
    } else {
        secret = QStringLiteral("Wr0ng-Secret-7731");
        text = database.connection();
        text.replace(PgCluster::fromEnvironment().password(), secret);
    }
    EXPECT_FALSE(other.Connect(text));
    const QString error = other.errorString();
    EXPECT_FALSE(error.isEmpty());
    if (GetParam() == Backend::SQLite) {
        EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent-folder/plant.db")))
            << qPrintable(error);
    } else {
        EXPECT_TRUE(error.contains(QStringLiteral("password authentication failed")))
            << "error text not as expected";
        EXPECT_FALSE(error.contains(secret)) << "the error text shows the password";
        EXPECT_FALSE(error.contains(PgCluster::fromEnvironment().password()));
    }
    MDataSet set;
    EXPECT_FALSE(other.QueryData(QStringLiteral("tanks"), set));
    EXPECT_TRUE(other.errorString().contains(QStringLiteral("not connected")));
}

// SQLite keeps 64 bits in a column declared INTEGER, and so does its field; a value beyond
// them (SQLite then stores a real) is refused, not cut.
TEST(SqliteAgent, IntegerBeyondItsFieldIsRefusedNotCut)
{
    MSqlDataAgent agent;
    ASSERT_TRUE(agent.Connect(QString()));
    QSqlQuery query(agent.database());
    ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER)")));
    ASSERT_TRUE(query.exec(
        QStringLiteral("INSERT INTO t VALUES (1, 4294967298), (2, 18446744073709551616)")));
    MDataSet set;
    EXPECT_FALSE(agent.QueryData(QStringLiteral("t"), set));
    EXPECT_TRUE(agent.errorString().contains(QStringLiteral("row 2, column 'n'")))
        << qPrintable(agent.errorString());
    EXPECT_EQ(set.DataNum(), 0);
    ASSERT_TRUE(agent.QueryData(QStringLiteral("SELECT id, n FROM t WHERE id = 1"), set));
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("n"), 0).value, QVariant(qlonglong(4294967298)));
}

// SQLite stores a text in a BIGINT key column that is not its rowid. A new key the database
// gives back that is no integer of the key's type fails the write: it is rolled back, the
// record keeps its flags and no key, and the next write starts a transaction of its own.
TEST(SqliteAgent, NewKeyOfAnotherTypeFailsTheWrite)
{
    struct Case
    {
        const char *name;
        bool whole;
        const char *says;
    };
    const Case cases[] = {
        {"InsertData", false,
         "inserting into table 'k' failed: the new key 'abc' does not convert to qlonglong"},
        {"UpdateData", true,
         "writing to table 'k' failed: record 0: the new key 'abc' does not convert to "
         "qlonglong"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MSqlDataAgent agent;
        ASSERT_TRUE(agent.Connect(QString()));
        QSqlQuery query(agent.database());
        ASSERT_TRUE(
            query.exec(QStringLiteral("CREATE TABLE k (id BIGINT PRIMARY KEY, n INTEGER)")));
        if (c.whole) {
            MDataSet set;
            ASSERT_TRUE(agent.QueryMeta(QStringLiteral("k"), set.DataType(), {}));
            MDataFieldValue id(QVariant(QStringLiteral("abc")));
            MDataFieldValue n(QVariant(qlonglong(1)));
            set.SetFieldValue(id, QStringLiteral("id"), 0);
            set.SetFieldValue(n, QStringLiteral("n"), 0);
            EXPECT_FALSE(agent.UpdateData(set));
            EXPECT_FALSE(set.DataAt(0)->objId.isValid());
            EXPECT_TRUE(set.IsChanged());
        } else {
            EXPECT_FALSE(
                agent.InsertData(QVariant(QStringLiteral("abc")), QStringLiteral("k")).isValid());
        }
        EXPECT_EQ(agent.errorString().toStdString(), c.says);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM k")) && query.next());
        EXPECT_EQ(query.value(0).toInt(), 0);
        query.finish();
        EXPECT_EQ(agent.InsertData(QVariant(5), QStringLiteral("k")), QVariant(qlonglong(5)))
            << qPrintable(agent.errorString());
    }
}

// Connection texts that cannot work: the error names what to fix and never the password.
TEST(SqlConnection, BadTextsGiveErrorsWithoutThePassword)
{
    struct Case
    {
        const char *text;
        const char *says;
    };
    const Case cases[] = {
        {"postgresql://op:S3cretPw@/", "names no database"},
        {"postgresql://op:S3cretPw@/plant?host=/nonexistent-kelvora&port=1",
         "cannot connect to postgresql://op@/plant?host=/nonexistent-kelvora&port=1"},
        {"postgresql://op@/plant?host=/nonexistent-kelvora&port=1&password=S3cretPw",
         "cannot connect to postgresql://op@/plant?host=/nonexistent-kelvora&port=1"},
        {"postgres://op:S3cretPw@host name/plant", "not a valid URL"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.says);
        MSqlDataAgent agent;
        EXPECT_FALSE(agent.Connect(QString::fromLatin1(c.text)));
        EXPECT_TRUE(agent.errorString().contains(QString::fromLatin1(c.says))) << qPrintable(
            agent.errorString().replace(QStringLiteral("S3cretPw"), QStringLiteral("?")));
        EXPECT_FALSE(agent.errorString().contains(QStringLiteral("S3cretPw")));
        EXPECT_FALSE(agent.DisConnect(QString()));
    }
}

// DisConnect of a text the agent is not connected to names the text without its password,
// whether the agent has no connection or another one.
TEST(SqlConnection, DisConnectOfAnotherTextHidesItsPassword)
{
    struct Case
    {
        const char *connectTo;
        const char *text;
        const char *says;
    };
    const Case cases[] = {
        {nullptr, "postgresql://op:S3cretPw@db.example/plant",
         "not connected to postgresql://op@db.example/plant"},
        {"", "postgresql://op:S3cretPw@db.example/plant",
         "not connected to postgresql://op@db.example/plant"},
        {nullptr, "postgresql://op@db.example/plant?password=S3cretPw",
         "not connected to postgresql://op@db.example/plant"},
        {nullptr, "postgres://op:S3cretPw@host name/plant", "not connected to a connection text"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.says);
        MSqlDataAgent agent;
        if (c.connectTo) {
            ASSERT_TRUE(agent.Connect(QString::fromLatin1(c.connectTo)))
                << qPrintable(agent.errorString());
        }
        EXPECT_FALSE(agent.DisConnect(QString::fromLatin1(c.text)));
        EXPECT_TRUE(agent.errorString().contains(QString::fromLatin1(c.says))) << qPrintable(
            agent.errorString().replace(QStringLiteral("S3cretPw"), QStringLiteral("?")));
        EXPECT_FALSE(agent.errorString().contains(QStringLiteral("S3cretPw")));
        EXPECT_EQ(agent.database().isOpen(), c.connectTo != nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlAgentTest,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend> &info) {
                             return std::string(backendName(info.param));
                         });

} // namespace
