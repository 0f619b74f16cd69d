// What the SQL agent refuses and how it keeps values as they are, on both backends: texts of
// more than one statement, writes of an agent that only reads, values that do not convert to
// their field, declared types with 64 bits or a precision, NaN and -0.0, and time limits.
#include "support/sqlbackends.h"

#include <datamodel/mdatafieldtype.h>
#include <datamodel/mdataobject.h>
#include <datamodel/mdataset.h>
#include <sql/msqldataagent.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A TCP port on the loopback that accepts connections (the kernel completes them) and never
// says a word.
class SilentListener
{
public:
    SilentListener() : fd(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto *generic = reinterpret_cast<sockaddr *>(&address);
        listening = fd >= 0 && bind(fd, generic, length) == 0 && listen(fd, 16) == 0 &&
                    getsockname(fd, generic, &length) == 0;
        port = ntohs(address.sin_port);
    }
    ~SilentListener()
    {
        if (fd >= 0)
            close(fd);
    }
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;

    bool listening = false;
    int port = 0;

private:
    int fd;
};

class SqlSafetyTest : public testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_FALSE(database.connection().isEmpty()) << qPrintable(database.error());
        ASSERT_TRUE(writer.Connect(connection())) << qPrintable(writer.errorString());
    }

    bool sqlite() const { return GetParam() == Backend::SQLite; }

    // A file for SQLite, so that a second agent can open it; the test's database otherwise.
    QString connection() const
    {
        return sqlite() ? folder.filePath(QStringLiteral("plant.db")) : database.connection();
    }

    void run(const QString &statement)
    {
        QSqlQuery query(writer.database());
        ASSERT_TRUE(query.exec(statement)) << qPrintable(query.lastError().text());
    }

    // The rows of `table` as one text, to see that a refused statement changed nothing.
    QString contents(const QString &table)
    {
        QSqlQuery query(writer.database());
        if (!query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table)))
            return QStringLiteral("query failed: ") + query.lastError().text();
        QStringList rows;
        while (query.next()) {
            QStringList cells;
            for (int i = 0; i < query.record().count(); ++i)
                cells.append(query.value(i).toString());
            rows.append(cells.join(QLatin1Char('|')));
        }
        return rows.join(QLatin1Char('\n'));
    }

    void makeTanks()
    {
        run(QStringLiteral("CREATE TABLE tanks (id INTEGER PRIMARY KEY, name VARCHAR(16), "
                           "level DOUBLE PRECISION)"));
        run(QStringLiteral("INSERT INTO tanks VALUES (1, 'north', 12.5), (2, 'south', 80.25)"));
    }

    QTemporaryDir folder;
    TestDatabase database{GetParam()};
    MSqlDataAgent writer;
};

// Texts of one statement run; a second statement after a ';' is refused before anything
// runs, whatever the agent's mode, and the table stays as it was.
TEST_P(SqlSafetyTest, QueryTextsOfOneStatementOnly)
{
    makeTanks();
    struct Case
    {
        const char *text;
        bool runs;
        bool postgresOnly;
    };
    const Case cases[] = {
        {"SELECT id FROM tanks", true, false},
        {"SELECT id FROM tanks;", true, false},
        {"SELECT id FROM tanks;  -- the end\n", true, false},
        {"SELECT id FROM tanks; /* the end */", true, false},
        {"SELECT id FROM tanks WHERE name <> ';'", true, false},
        {"SELECT id FROM tanks WHERE name <> 'it''s; fine'", true, false},
        {"SELECT id AS \"a;b\" FROM tanks", true, false},
        {"SELECT id FROM tanks -- ; DELETE FROM tanks", true, false},
        {"SELECT id FROM tanks /* ; DELETE FROM tanks */", true, false},
        {"SELECT id FROM tanks WHERE name <> $q$;$q$", true, true},
        {"SELECT id FROM tanks WHERE name <> $$;$$", true, true},
        {"SELECT id FROM tanks WHERE name <> E'\\'; DELETE FROM tanks; '", true, true},
        {"SELECT id FROM tanks /* /* nested */ ; */", true, true},
        {"SELECT id FROM tanks; DELETE FROM tanks", false, false},
        {"SELECT id FROM tanks; DROP TABLE tanks", false, false},
        {"SELECT ';'; DELETE FROM tanks", false, false},
        {"SELECT id FROM tanks /* ; */; DELETE FROM tanks", false, false},
        {"SELECT 'a'';'; DELETE FROM tanks", false, false},
        {"SELECT id FROM tanks;;", false, false},
        {"SELECT 'open; DELETE FROM tanks", false, false},
        {"SELECT id FROM tanks /* open; DELETE FROM tanks", false, false},
        {"SELECT $q$x$q$ AS a; DELETE FROM tanks", false, true},
        {"SELECT E'\\''; DELETE FROM tanks; SELECT ''", false, true},
        {"SELECT `a` FROM (SELECT 1 AS a); DELETE FROM tanks", false, false},
    };
    const QString before = contents(QStringLiteral("tanks"));
    for (const Case &c : cases) {
        if (c.postgresOnly && sqlite())
            continue;
        if (!sqlite() && std::strchr(c.text, '`'))
            continue;
        SCOPED_TRACE(c.text);
        MDataSet set;
        const bool ran = writer.QueryData(QString::fromUtf8(c.text), set);
        EXPECT_EQ(ran, c.runs) << qPrintable(writer.errorString());
        if (!c.runs) {
            EXPECT_TRUE(writer.errorString().startsWith(QStringLiteral("the query is refused")))
                << qPrintable(writer.errorString());
        }
        EXPECT_EQ(contents(QStringLiteral("tanks")), before);
    }
}

// An agent that only reads refuses every write, its own and those a query text holds, and
// leaves the table as it was; a read-write agent still runs what its host gives it.
TEST_P(SqlSafetyTest, ReadOnlyAgentWritesNothing)
{
    makeTanks();
    MSqlDataAgent reader;
    reader.setReadOnly(true);
    ASSERT_TRUE(reader.Connect(connection())) << qPrintable(reader.errorString());
    const QString before = contents(QStringLiteral("tanks"));
    const char *const statements[] = {
        "WITH x AS (SELECT 1) DELETE FROM tanks",
        "WITH x AS (SELECT 1) INSERT INTO tanks VALUES (3, 'east', 1) RETURNING id",
        "WITH x AS (SELECT 1) UPDATE tanks SET level = 0 RETURNING id, level",
        "DELETE FROM tanks RETURNING id",
        "UPDATE tanks SET level = 0 RETURNING id",
        "INSERT INTO tanks VALUES (3, 'east', 1) RETURNING id",
    };
    for (const char *statement : statements) {
        SCOPED_TRACE(statement);
        MDataSet set;
        EXPECT_FALSE(reader.QueryData(QString::fromLatin1(statement), set));
        EXPECT_FALSE(
            reader.readRows(QString::fromLatin1(statement), set, [](int) { return true; }));
        EXPECT_EQ(contents(QStringLiteral("tanks")), before);
    }

    MDataSet set;
    ASSERT_TRUE(reader.QueryData(QStringLiteral("tanks"), set)) << qPrintable(reader.errorString());
    MDataFieldValue lowered(QVariant(1.0));
    set.SetFieldValue(lowered, QStringLiteral("level"), 0);
    EXPECT_FALSE(reader.UpdateData(set));
    EXPECT_TRUE(reader.errorString().contains(QStringLiteral("only reads")))
        << qPrintable(reader.errorString());
    EXPECT_TRUE(set.IsChanged());
    EXPECT_FALSE(reader.InsertData(QStringLiteral("tanks")).isValid());
    EXPECT_FALSE(reader.DeleteData(QStringLiteral("tanks"), {QVariant(1)}));
    EXPECT_EQ(contents(QStringLiteral("tanks")), before);

    MDataSet changed;
    ASSERT_TRUE(writer.QueryData(
        QStringLiteral("WITH x AS (SELECT 1) UPDATE tanks SET level = 1 RETURNING id, level"),
        changed))
        << qPrintable(writer.errorString());
    EXPECT_EQ(changed.DataNum(), 2);
    EXPECT_NE(contents(QStringLiteral("tanks")), before);
}

// A read-only agent on PostgreSQL runs each read in a read-only transaction, so a session
// switched back to read-write by a query changes nothing for the next one.
TEST(PostgresReadOnly, EveryReadIsReadOnly)
{
    TestDatabase database(Backend::PostgreSQL);
    ASSERT_FALSE(database.connection().isEmpty()) << qPrintable(database.error());
    MSqlDataAgent writer;
    ASSERT_TRUE(writer.Connect(database.connection())) << qPrintable(writer.errorString());
    QSqlQuery setup(writer.database());
    ASSERT_TRUE(setup.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)")));
    ASSERT_TRUE(setup.exec(QStringLiteral("INSERT INTO t VALUES (1), (2)")));
    ASSERT_TRUE(setup.exec(QStringLiteral("CREATE FUNCTION wipe() RETURNS INTEGER LANGUAGE sql "
                                          "AS $$ DELETE FROM t; SELECT 1 $$")));
    MSqlDataAgent reader;
    reader.setReadOnly(true);
    ASSERT_TRUE(reader.Connect(database.connection())) << qPrintable(reader.errorString());
    // The first run switches the session back to read-write, the second would then wipe.
    const QString query =
        QStringLiteral("SELECT CASE WHEN current_setting('transaction_read_only') = 'on' "
                       "THEN set_config('default_transaction_read_only', 'off', false) "
                       "ELSE wipe()::text END AS w");
    MDataSet first;
    EXPECT_TRUE(reader.QueryData(query, first)) << qPrintable(reader.errorString());
    MDataSet second;
    EXPECT_TRUE(reader.QueryData(query, second)) << qPrintable(reader.errorString());
    EXPECT_EQ(second.GetFieldValue(QStringLiteral("w"), 0).value, QVariant(QStringLiteral("off")));
    MDataSet set;
    EXPECT_FALSE(reader.QueryData(QStringLiteral("SELECT wipe() AS w"), set));
    EXPECT_TRUE(reader.errorString().contains(QStringLiteral("read-only transaction")))
        << qPrintable(reader.errorString());
    ASSERT_TRUE(setup.exec(QStringLiteral("SELECT count(*) FROM t")) && setup.next());
    EXPECT_EQ(setup.value(0).toInt(), 2);
}

// An agent that only reads never makes the SQLite file it is given.
TEST(SqliteReadOnly, MissingFileIsNamedNotMade)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("missing.db"));
    MSqlDataAgent reader;
    reader.setReadOnly(true);
    EXPECT_FALSE(reader.Connect(path));
    EXPECT_EQ(reader.errorString(), QStringLiteral("no SQLite database file '%1'").arg(path));
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Values that do not convert to their field are errors naming row and column, through
// QueryData and readRows alike; the set keeps what it had.
TEST_P(SqlSafetyTest, ValuesThatDoNotConvertAreNamed)
{
    // Text cells read into a 64-bit integer field.
    run(QStringLiteral("CREATE TABLE cells (id INTEGER PRIMARY KEY, n TEXT)"));
    struct Case
    {
        const char *cell;
        const char *says;
    };
    const Case cases[] = {
        {"'abc'", "row 2, column 'n': 'abc' does not convert to qlonglong"},
        {"''", "row 2, column 'n': '' does not convert to qlonglong"},
        {"'1e2'", "row 2, column 'n': '1e2' does not convert to qlonglong"},
        {"'12abc'", "row 2, column 'n': '12abc' does not convert to qlonglong"},
        {"'9223372036854775808'",
         "row 2, column 'n': '9223372036854775808' does not convert to qlonglong"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cell);
        run(QStringLiteral("DELETE FROM cells"));
        run(QStringLiteral("INSERT INTO cells VALUES (1, '42'), (2, %1)")
                .arg(QString::fromLatin1(c.cell)));
        MDataSet set;
        auto *field = new MDataFieldType;
        field->name = QStringLiteral("n");
        field->valueTypeId = 4;
        set.DataType().AddField(field);
        EXPECT_FALSE(writer.QueryData(QStringLiteral("SELECT n FROM cells ORDER BY id"), set));
        EXPECT_EQ(writer.errorString(), QString::fromLatin1(c.says));
        EXPECT_EQ(set.DataNum(), 0);
        QVector<qlonglong> seen;
        EXPECT_FALSE(
            writer.readRows(QStringLiteral("SELECT n FROM cells ORDER BY id"), set, [&](int) {
                seen.append(set.GetFieldValue(QStringLiteral("n"), 0).value.toLongLong());
                return true;
            }));
        EXPECT_EQ(writer.errorString(), QString::fromLatin1(c.says));
        EXPECT_EQ(seen, QVector<qlonglong>{42});
    }
}

// Declared types map by their name wherever a precision stands, and SQLite's integers (and
// untyped columns) keep 64 bits.
TEST_P(SqlSafetyTest, DeclaredTypesWithPrecisionAndWideIntegers)
{
    struct Column
    {
        const char *declared;
        const char *value;
        int valueType;
        QVariant expected;
        // The backend the type is of, or null for both.
        const char *only;
    };
    const Column columns[] = {
        {"INTEGER", "4294967298", 4, QVariant(qlonglong(4294967298LL)), "SQLite"},
        {"UNSIGNED BIG INT", "9223372036854775807", 4,
         QVariant(std::numeric_limits<qlonglong>::max()), "SQLite"},
        {"INT", "-4294967298", 4, QVariant(qlonglong(-4294967298LL)), "SQLite"},
        {"", "1099511627776", 0, QVariant(qlonglong(1099511627776LL)), "SQLite"},
        {"INTEGER", "2147483647", 2, QVariant(2147483647), "PostgreSQL"},
        {"BIGINT", "9223372036854775807", 4, QVariant(std::numeric_limits<qlonglong>::max()),
         nullptr},
        {"NUMERIC(10,2)", "12.25", 6, QVariant(12.25), nullptr},
        {"VARCHAR(40)", "'text'", 10, QVariant(QStringLiteral("text")), nullptr},
        {"DATE", "'2024-03-01'", 14, QVariant(QDate(2024, 3, 1)), nullptr},
        {"DATETIME", "'2024-03-01 08:00:00.125'", 16, QVariant(), "SQLite"},
        {"TIMESTAMP(3)", "'2024-03-01 08:00:00.125'", 16, QVariant(), "PostgreSQL"},
        {"TIME(3)", "'08:00:00.125'", 15, QVariant(QTime(8, 0, 0, 125)), "PostgreSQL"},
        {"TIMESTAMPTZ(3)", "'2024-03-01 08:00:00.125+00'", 16, QVariant(), "PostgreSQL"},
        {"TIMESTAMP(3) WITH TIME ZONE", "'2024-03-01 08:00:00.125+00'", 16, QVariant(),
         "PostgreSQL"},
        {"TIME(3) WITHOUT TIME ZONE", "'08:00:00.125'", 15, QVariant(QTime(8, 0, 0, 125)),
         "PostgreSQL"},
    };
    for (const Column &c : columns) {
        if (c.only && std::strcmp(c.only, backendName(GetParam())) != 0)
            continue;
        SCOPED_TRACE(c.declared);
        run(QStringLiteral("DROP TABLE IF EXISTS typed"));
        run(QStringLiteral("CREATE TABLE typed (id INTEGER PRIMARY KEY, v %1)")
                .arg(QString::fromLatin1(c.declared)));
        run(QStringLiteral("INSERT INTO typed VALUES (1, %1)").arg(QString::fromLatin1(c.value)));
        MDataSet set;
        ASSERT_TRUE(writer.QueryData(QStringLiteral("typed"), set))
            << qPrintable(writer.errorString());
        EXPECT_EQ(set.DataType().FieldAt(1)->valueTypeId, c.valueType);
        const QVariant read = set.GetFieldValue(QStringLiteral("v"), 0).value;
        if (c.expected.isValid()) {
            EXPECT_EQ(read, c.expected);
            EXPECT_EQ(read.userType(), c.expected.userType());
        } else {
            // The zone the driver gives a timestamp in differs between Qt 5 and 6.
            EXPECT_EQ(read.userType(), QMetaType::QDateTime);
            EXPECT_EQ(read.toDateTime().time().msec(), 125);
            EXPECT_EQ(read.toDateTime().date(), QDate(2024, 3, 1));
        }
    }
}

// NaN, infinities and -0.0: PostgreSQL keeps each as it is; SQLite would read NaN back as
// NULL and -0.0 as 0, so it refuses both and keeps the table and the change flags.
TEST_P(SqlSafetyTest, SpecialDoublesAreKeptOrRefused)
{
    makeTanks();
    struct Case
    {
        const char *name;
        double value;
        bool sqliteKeeps;
    };
    const Case cases[] = {
        {"NaN", std::numeric_limits<double>::quiet_NaN(), false},
        {"-0.0", -0.0, false},
        {"infinity", std::numeric_limits<double>::infinity(), true},
        {"-infinity", -std::numeric_limits<double>::infinity(), true},
        {"smallest", std::numeric_limits<double>::denorm_min(), true},
        {"-smallest", -std::numeric_limits<double>::denorm_min(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = contents(QStringLiteral("tanks"));
        MDataSet set;
        ASSERT_TRUE(writer.QueryData(QStringLiteral("tanks"), set));
        MDataFieldValue value{QVariant(c.value)};
        set.SetFieldValue(value, QStringLiteral("level"), 1);
        const bool keeps = !sqlite() || c.sqliteKeeps;
        ASSERT_EQ(writer.UpdateData(set), keeps) << qPrintable(writer.errorString());
        if (!keeps) {
            EXPECT_TRUE(writer.errorString().contains(QStringLiteral("record 1, field 'level'")))
                << qPrintable(writer.errorString());
            EXPECT_TRUE(set.IsChanged());
            EXPECT_EQ(contents(QStringLiteral("tanks")), before);
            continue;
        }
        MDataSet back;
        ASSERT_TRUE(writer.QueryData(QStringLiteral("tanks"), back));
        const QVariant read = back.GetFieldValue(QStringLiteral("level"), 1).value;
        ASSERT_TRUE(read.isValid());
        const double x = read.toDouble();
        EXPECT_EQ(std::memcmp(&x, &c.value, sizeof x) == 0 ||
                      (std::isnan(x) && std::isnan(c.value)),
                  true)
            << x;
        EXPECT_EQ(std::signbit(x), std::signbit(c.value));
    }
}

// A statement that runs past its time limit is cancelled, and the error names the limit.
TEST(PostgresLimits, StatementTimeLimitIsNamed)
{
    TestDatabase database(Backend::PostgreSQL);
    ASSERT_FALSE(database.connection().isEmpty()) << qPrintable(database.error());
    MSqlDataAgent agent;
    agent.setStatementTimeout(1000);
    ASSERT_TRUE(agent.Connect(database.connection())) << qPrintable(agent.errorString());
    QElapsedTimer timer;
    timer.start();
    MDataSet set;
    EXPECT_FALSE(agent.QueryData(QStringLiteral("SELECT pg_sleep(4) AS s"), set));
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_TRUE(agent.errorString().contains(QStringLiteral("statement time limit 1 s")))
        << qPrintable(agent.errorString());
    EXPECT_TRUE(agent.QueryData(QStringLiteral("SELECT 1 AS one"), set))
        << qPrintable(agent.errorString());
}

// A server that accepts the connection and never answers: Connect gives up at the connect
// time limit, naming it and not the password.
TEST(PostgresLimits, SilentServerEndsAtTheConnectTimeLimit)
{
    SilentListener silent;
    ASSERT_TRUE(silent.listening);
    const QString secret = QStringLiteral("S1lent-Secret-42");
    MSqlDataAgent agent;
    agent.setConnectTimeout(2000);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(agent.Connect(
        QStringLiteral("postgresql://op:%1@127.0.0.1:%2/plant").arg(secret).arg(silent.port)));
    EXPECT_LT(timer.elapsed(), 4000);
    EXPECT_TRUE(agent.errorString().contains(QStringLiteral("connect time limit 2 s")))
        << qPrintable(agent.errorString());
    EXPECT_FALSE(agent.errorString().contains(secret));
}

// readRows hands on one row at a time, across the cursor's batches on PostgreSQL, and stops
// when its handler asks; a column that names no field of a filled data type is an error.
TEST_P(SqlSafetyTest, RowsAreHandedOnOneAtATime)
{
    const QString series = sqlite() ? QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION "
                                                     "ALL SELECT n + 1 FROM s WHERE n < 2500) "
                                                     "SELECT n FROM s")
                                    : QStringLiteral("SELECT n FROM generate_series(1, 2500) n");
    MDataSet set;
    int rows = 0;
    bool inOrder = true;
    ASSERT_TRUE(writer.readRows(series, set, [&](int row) {
        inOrder = inOrder && row == ++rows &&
                  set.GetFieldValue(QStringLiteral("n"), 0).value.toInt() == row;
        return true;
    })) << qPrintable(writer.errorString());
    EXPECT_EQ(rows, 2500);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(set.DataNum(), 1);

    rows = 0;
    ASSERT_TRUE(writer.readRows(series, set, [&](int row) {
        rows = row;
        return row < 1500;
    }));
    EXPECT_EQ(rows, 1500);
    // The stopped read left nothing open behind it.
    ASSERT_TRUE(writer.readRows(series, set, [](int) { return true; }))
        << qPrintable(writer.errorString());

    MDataSet typed;
    auto *field = new MDataFieldType;
    field->name = QStringLiteral("m");
    field->valueTypeId = 4;
    typed.DataType().AddField(field);
    EXPECT_FALSE(writer.readRows(series, typed, [](int) { return true; }));
    EXPECT_EQ(writer.errorString(),
              QStringLiteral("column 'n' of the query names no field (the fields: m)"));
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlSafetyTest,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend> &info) {
                             return std::string(backendName(info.param));
                         });

} // namespace
