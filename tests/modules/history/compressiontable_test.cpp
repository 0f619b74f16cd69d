/*
 * Checks how CompressionTable keeps a compression setting per tag in an SQL table, on SQLite and
 * on PostgreSQL. The fixture connects an agent to a database of the backend and keeps a handle for
 * plain SQL, so that tests can write or read rows without the table class and compare them with
 * what save() and load() do. RoundTrip covers saving, loading and the limits on tags; DamagedRows
 * fills a table by hand and checks the error a load gives. Where a failed load must leave its
 * target alone, the hash holds an entry "kept" beforehand.
 */
#include "support/sqlbackends.h"

#include <history/compressiontable_p.h>
#include <sql/msqldataagent.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

using kelvora::history::CompressionTable;

namespace {

// A database of the test's backend, the agent connected to it.
template <typename Parameter> class TableFixture : public testing::TestWithParam<Parameter>
{
protected:
    // A failed check here is fatal, and gtest then skips the test body, so tests can use `db`
    // without checking it. The handle is fetched after Connect(), since that call sets up the
    // connection.
    void SetUp() override
    {
        ASSERT_FALSE(database.connection().isEmpty()) << qPrintable(database.error());
        ASSERT_TRUE(agent.Connect(database.connection())) << qPrintable(agent.errorString());
        db = agent.database();
    }

    // The rows of `select`, each as its values joined by '|', NULL as "NULL".
    QStringList rows(const QString &select)
    {
        QSqlQuery query(db);
        if (!query.exec(select))
            return {QStringLiteral("error: ") + query.lastError().text()};
        QStringList out;
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values.append(query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
            out.append(values.join(QLatin1Char('|')));
        }
        return out;
    }

    // ASSERT_TRUE needs a function that returns void, and its failure leaves only this function:
    // the calling test goes on with its next line.
    void run(const QString &statement)
    {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(statement))
            << qPrintable(query.lastError().text()) << " in " << qPrintable(statement);
    }

    // `this->` is needed because the base class depends on the template parameter. Members are
    // destroyed in reverse order: the `db` handle goes first, then the agent, and the database it
    // was connected to last.
    TestDatabase database{backendOf(this->GetParam())};
    MSqlDataAgent agent;
    QSqlDatabase db;
};

MHistoryCompression compression(MHistoryCompression::Method method, double deviation, bool percent,
                                double low, double high, qint64 minimum, qint64 maximum)
{
    MHistoryCompression c;
    c.setMethod(method);
    c.setDeviation(deviation);
    c.setPercent(percent);
    c.setSpan(low, high);
    c.setMinInterval(minimum);
    c.setMaxInterval(maximum);
    return c;
}

using RoundTrip = TableFixture<Backend>;

// Settings saved, replaced and read back, under a history whose name needs quoting and with
// tags that would break a statement built from text; the rows hold the values written here.
TEST_P(RoundTrip, SavesAndLoadsEveryTag)
{
    // The table is named after the history with "_compression" added, and quotes inside the name
    // are doubled in SQL, as the SELECT below spells out.
    const CompressionTable table(QStringLiteral("plant \"north\" history"));
    QString error;
    ASSERT_TRUE(table.create(db, &error)) << qPrintable(error);
    ASSERT_TRUE(table.create(db, &error)) << "a second create: " << qPrintable(error);
    const QString odd = QStringLiteral("tank 'one\"; DROP TABLE x; -- \u00fc");
    // 0.5 and 0.125 have exact binary forms, so both the text of the rows and the loaded doubles
    // can be compared for equality.
    const QHash<QString, MHistoryCompression> saved = {
        {QStringLiteral("T1"),
         compression(MHistoryCompression::SwingingDoor, 0.5, true, -20, 180, 1000, 60000)},
        {QStringLiteral("T2"),
         compression(MHistoryCompression::Deadband, 0.125, false, 0, 100, 0, 0)},
        {odd, compression(MHistoryCompression::None, 0, false, 0, 100, 0, 3600000)}};
    // T1 is saved with other values first, so the save in the loop has to replace a row; the rows
    // below show T1 once, with the later values.
    ASSERT_TRUE(table.save(db, QStringLiteral("T1"),
                           compression(MHistoryCompression::Deadband, 1, false, 0, 1, 0, 0),
                           &error))
        << qPrintable(error);
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        ASSERT_TRUE(table.save(db, it.key(), it.value(), &error)) << qPrintable(error);

    EXPECT_EQ(rows(QStringLiteral("SELECT tag, method, deviation, percent, span_low, span_high, "
                                  "min_interval, max_interval FROM \"plant \"\"north\"\" "
                                  "history_compression\" ORDER BY tag")),
              QStringList({QStringLiteral("T1|swinging-door|0.5|1|-20|180|1000|60000"),
                           QStringLiteral("T2|deadband|0.125|0|0|100|0|0"),
                           odd + QStringLiteral("|none|0|0|0|100|0|3600000")}));

    QHash<QString, MHistoryCompression> loaded;
    ASSERT_TRUE(table.load(db, &loaded, &error)) << qPrintable(error);
    EXPECT_EQ(loaded, saved);
    MHistoryCompression one;
    bool found = false;
    ASSERT_TRUE(table.load(db, odd, &one, &found, &error)) << qPrintable(error);
    EXPECT_TRUE(found);
    EXPECT_EQ(one, saved.value(odd));
    // A tag without a row is not a failure: load() returns true and says so through `found`.
    ASSERT_TRUE(table.load(db, QStringLiteral("T3"), &one, &found, &error)) << qPrintable(error);
    EXPECT_FALSE(found);
    EXPECT_EQ(one, saved.value(odd)) << "unchanged when not found";
}

// What save refuses writes nothing; a missing table is an error naming it.
TEST_P(RoundTrip, RefusesWhatDoesNotHoldTogether)
{
    // Without a history name the table is kelvora_history_compression. The first load runs before
    // create(), so the table does not exist yet.
    const CompressionTable table;
    QString error;
    QHash<QString, MHistoryCompression> loaded;
    EXPECT_FALSE(table.load(db, &loaded, &error));
    EXPECT_TRUE(error.contains(QLatin1String("kelvora_history_compression"))) << qPrintable(error);
    ASSERT_TRUE(table.create(db, &error)) << qPrintable(error);
    EXPECT_FALSE(table.save(db, QStringLiteral("T1"),
                            compression(MHistoryCompression::Deadband, -1, false, 0, 1, 0, 0),
                            &error));
    EXPECT_EQ(error, QStringLiteral("tag \"T1\": deviation -1 is below 0"));
    // An empty tag and one of 1001 characters, one above the limit, are both refused. The message
    // checked below is that of the second call.
    EXPECT_FALSE(table.save(db, QString(), MHistoryCompression(), &error));
    EXPECT_FALSE(table.save(db, QString(CompressionTable::maxTagLength + 1, QLatin1Char('x')),
                            MHistoryCompression(), &error));
    EXPECT_TRUE(error.contains(QLatin1String("longer than 1000 characters"))) << qPrintable(error);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM kelvora_history_compression")),
              QStringList({QStringLiteral("0")}));
}

// More rows than a load takes are an error, not a partial setting.
TEST_P(RoundTrip, BoundsTheTagsItReads)
{
    const CompressionTable table;
    QString error;
    ASSERT_TRUE(table.create(db, &error)) << qPrintable(error);
    // One tag above the limit of 100000. A single statement fills the table, with a recursive
    // query on SQLite and generate_series on PostgreSQL, in place of 100001 calls of save(). The
    // recursion adds 1 while i is below the count, so it ends with t100001.
    const int count = CompressionTable::maxTags + 1;
    if (database.backend() == Backend::SQLite)
        run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < %1) INSERT INTO kelvora_history_compression SELECT 't' || "
                           "i, 'none', 0, 0, 0, 100, 0, 0 FROM n")
                .arg(count));
    else
        run(QStringLiteral("INSERT INTO kelvora_history_compression SELECT 't' || i, 'none', 0, "
                           "0, 0, 100, 0, 0 FROM generate_series(1, %1) AS i")
                .arg(count));
    QHash<QString, MHistoryCompression> loaded = {{QStringLiteral("kept"), MHistoryCompression()}};
    EXPECT_FALSE(table.load(db, &loaded, &error));
    EXPECT_EQ(error, QStringLiteral("the table kelvora_history_compression holds more than "
                                    "100000 tags"));
    EXPECT_EQ(loaded.keys(), QStringList({QStringLiteral("kept")}));
    // With t1 gone the table holds exactly the limit, which loads. The size checked below also
    // shows that a successful load replaces what the hash held: "kept" would make it one more.
    run(QStringLiteral("DELETE FROM kelvora_history_compression WHERE tag = 't1'"));
    ASSERT_TRUE(table.load(db, &loaded, &error)) << qPrintable(error);
    EXPECT_EQ(loaded.size(), CompressionTable::maxTags);
}

// A tag longer than a load takes is cut in the database and refused.
TEST_P(RoundTrip, RefusesATooLongTag)
{
    const CompressionTable table;
    QString error;
    ASSERT_TRUE(table.create(db, &error)) << qPrintable(error);
    const QString tag = QString(CompressionTable::maxTagLength + 1, QLatin1Char('x'));
    // Written with plain SQL, since save() refuses a tag of this length. The error quotes the
    // first 40 characters only.
    run(QStringLiteral("INSERT INTO kelvora_history_compression VALUES ('%1', 'none', 0, 0, 0, "
                       "100, 0, 0)")
            .arg(tag));
    QHash<QString, MHistoryCompression> loaded;
    EXPECT_FALSE(table.load(db, &loaded, &error));
    EXPECT_EQ(error, QStringLiteral("tag \"%1...\", column tag: longer than 1000 characters")
                         .arg(QString(40, QLatin1Char('x'))));
}

INSTANTIATE_TEST_SUITE_P(Backends, RoundTrip, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend> &info) {
                             return std::string(backendName(info.param));
                         });

// A row as another program may have left it, in a table of text columns without constraints,
// and the error a load must give for it.
struct DamagedRow
{
    const char *name;
    const char *values; // the row's VALUES list
    const char *error;
};

// Without this, gtest would print the struct as raw bytes.
void PrintTo(const DamagedRow &row, std::ostream *os)
{
    *os << row.name;
}

// The parameter pairs a backend with a row, so the damage is read through both database drivers.
class DamagedRows : public TableFixture<std::tuple<Backend, DamagedRow>>
{
};

TEST_P(DamagedRows, AreAnErrorNamingTagAndColumn)
{
    const DamagedRow &c = std::get<1>(GetParam());
    // Made by hand in place of create(): text columns take NULL, words and numbers out of range,
    // which the test needs stored as they are.
    run(QStringLiteral("CREATE TABLE kelvora_history_compression (tag TEXT, method TEXT, "
                       "deviation TEXT, percent TEXT, span_low TEXT, span_high TEXT, "
                       "min_interval TEXT, max_interval TEXT)"));
    // A sound row beside the damaged one: the load must fail as a whole instead of returning A
    // alone.
    run(QStringLiteral("INSERT INTO kelvora_history_compression VALUES "
                       "('A', 'deadband', '1', '0', '0', '100', '0', '0')"));
    run(QStringLiteral("INSERT INTO kelvora_history_compression VALUES (%1)")
            .arg(QString::fromUtf8(c.values)));
    const CompressionTable table;
    QString error;
    QHash<QString, MHistoryCompression> loaded = {{QStringLiteral("kept"), MHistoryCompression()}};
    EXPECT_FALSE(table.load(db, &loaded, &error));
    EXPECT_EQ(error, QString::fromUtf8(c.error));
    EXPECT_EQ(loaded.keys(), QStringList({QStringLiteral("kept")}));
    // Reads back the damaged row's tag. The test for NULL is needed because NULL <> 'A' is not
    // true in SQL.
    const QStringList tag = rows(QStringLiteral("SELECT tag FROM kelvora_history_compression "
                                                "WHERE tag IS NULL OR tag <> 'A'"));
    // A row without a tag cannot be asked for by its tag, so "tag_null" is checked by the full
    // load alone. In the others `found` starts as true and the error is cleared, so both results
    // must come from this call.
    if (tag.value(0) != QLatin1String("NULL")) {
        MHistoryCompression one;
        bool found = true;
        error.clear();
        EXPECT_FALSE(table.load(db, tag.value(0), &one, &found, &error));
        EXPECT_EQ(error, QString::fromUtf8(c.error));
        EXPECT_FALSE(found);
    }
}

// Each error names the tag and the column to look at; where two columns disagree it is the first,
// as span_low in "span_reversed" and min_interval in "min_above_max". "method_long" has 5 times 8
// = 40 characters, above the 32 allowed. "max_overflow" has 20 digits, while the largest signed
// 64-bit integer, about 9.2e18, has 19.
const DamagedRow damagedRows[] = {
    {"method", "'B', 'linear', '1', '0', '0', '100', '0', '0'",
     "tag \"B\", column method: \"linear\" is none of none, deadband, swinging-door"},
    {"method_case", "'B', 'Deadband', '1', '0', '0', '100', '0', '0'",
     "tag \"B\", column method: \"Deadband\" is none of none, deadband, swinging-door"},
    {"method_long",
     "'B', 'deadbanddeadbanddeadbanddeadbanddeadband', '1', '0', '0', '100', "
     "'0', '0'",
     "tag \"B\", column method: longer than 32 characters"},
    {"method_null", "'B', NULL, '1', '0', '0', '100', '0', '0'",
     "tag \"B\", column method: no value"},
    {"deviation_null", "'B', 'deadband', NULL, '0', '0', '100', '0', '0'",
     "tag \"B\", column deviation: no value"},
    {"deviation_text", "'B', 'deadband', 'wide', '0', '0', '100', '0', '0'",
     "tag \"B\", column deviation: \"wide\" is not a finite number"},
    {"deviation_nan", "'B', 'deadband', 'nan', '0', '0', '100', '0', '0'",
     "tag \"B\", column deviation: \"nan\" is not a finite number"},
    {"deviation_inf", "'B', 'deadband', 'inf', '0', '0', '100', '0', '0'",
     "tag \"B\", column deviation: \"inf\" is not a finite number"},
    {"deviation_negative", "'B', 'deadband', '-0.5', '0', '0', '100', '0', '0'",
     "tag \"B\", column deviation: deviation -0.5 is below 0"},
    {"percent_two", "'B', 'deadband', '1', '2', '0', '100', '0', '0'",
     "tag \"B\", column percent: 2 is neither 0 nor 1"},
    {"percent_half", "'B', 'deadband', '1', '0.5', '0', '100', '0', '0'",
     "tag \"B\", column percent: \"0.5\" is not a whole number"},
    {"span_null", "'B', 'deadband', '1', '0', NULL, '100', '0', '0'",
     "tag \"B\", column span_low: no value"},
    {"span_high_text", "'B', 'deadband', '1', '0', '0', 'full', '0', '0'",
     "tag \"B\", column span_high: \"full\" is not a finite number"},
    {"span_reversed", "'B', 'swinging-door', '1', '1', '100', '0', '0', '0'",
     "tag \"B\", column span_low: span low 100 is not below span high 0 (deviation in "
     "percent)"},
    {"min_negative", "'B', 'swinging-door', '1', '0', '0', '100', '-5', '0'",
     "tag \"B\", column min_interval: min interval -5 ms is below 0"},
    {"min_above_max", "'B', 'swinging-door', '1', '0', '0', '100', '5000', '1000'",
     "tag \"B\", column min_interval: min interval 5000 ms is above max interval 1000 ms"},
    {"max_fraction", "'B', 'swinging-door', '1', '0', '0', '100', '0', '1.5'",
     "tag \"B\", column max_interval: \"1.5\" is not a whole number"},
    {"max_overflow", "'B', 'swinging-door', '1', '0', '0', '100', '0', '99999999999999999999'",
     "tag \"B\", column max_interval: \"99999999999999999999\" is not a whole number"},
    {"max_null", "'B', 'swinging-door', '1', '0', '0', '100', '0', NULL",
     "tag \"B\", column max_interval: no value"},
    {"tag_null", "NULL, 'deadband', '1', '0', '0', '100', '0', '0'",
     "tag \"\", column tag: no value"}};

INSTANTIATE_TEST_SUITE_P(Rows, DamagedRows, onBothBackends(damagedRows),
                         backendCaseName<DamagedRow>);

} // namespace
