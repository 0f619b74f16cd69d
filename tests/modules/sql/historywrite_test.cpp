// The write side of the history on both backends: the rows write() leaves in every table,
// the three levels against a reckoning from the rows, exactly-once by source, writes that
// fail at any step, the upgrade of earlier tables, monthly partitions and retention.
#include "historyfixture.h"
#include "support/sqlbackends.h"

#include <sql/mhistorybatch.h>
#include <sql/mhistorysample.h>
#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <ostream>
#include <tuple>
#include <utility>

// Internal to this file: the read tests print samples with one of their own.
static void PrintTo(const MHistorySample &sample, std::ostream *os)
{
    *os << "(" << sample.time << ", " << sample.value << ", " << int(sample.quality) << ")";
}

namespace {

// The unit spans are in milliseconds, and integer division by them gives the b of a level's rows:
// start / minute is 29442240, start / hour 490704 and start / day 20446, each without remainder.
constexpr qint64 minute = 60000;
constexpr qint64 hour = 3600000;
constexpr qint64 day = 86400000;
// Midnight is the first millisecond of a minute, an hour and a day at once, so start - 1 falls in
// the unit before on all three levels. The expected rows below are written out for this value, so
// changing it means changing them too.
constexpr qint64 start = 1766534400000; // 2025-12-24 00:00 UTC

using Quality = MHistorySample::Quality;

// Runs the statements in order on the agent's own connection and stops at the first that fails,
// with its text and the database's error in the result. It opens no transaction, so it does not
// itself undo the statements that went through before the failure.
testing::AssertionResult runSql(const MSqlDataAgent &agent, const QStringList &statements)
{
    QSqlQuery query(agent.database());
    for (const QString &statement : statements) {
        if (!query.exec(statement))
            return testing::AssertionFailure()
                   << qPrintable(statement) << ": " << qPrintable(query.lastError().text());
    }
    return testing::AssertionSuccess();
}

// The rows `select` gives, one line each, the columns as text joined by commas (NULL for a
// NULL).
QStringList rowsOf(const MSqlDataAgent &agent, const QString &select)
{
    // A select that fails is recorded as a failed expectation and gives an empty list, since
    // next() has no row to move to; the calling test runs on. A comparison of two empty lists
    // therefore still comes with the failure of the query.
    QStringList lines;
    QSqlQuery query(agent.database());
    // This has to be set before exec(); Qt reads it when the query is executed. The loop only ever
    // calls next(), so no driver needs to keep the rows already read.
    query.setForwardOnly(true);
    EXPECT_TRUE(query.exec(select))
        << qPrintable(select) << ": " << qPrintable(query.lastError().text());
    while (query.next()) {
        QStringList values;
        // isNull() is asked first because a NULL column would turn into a number's text or an
        // empty one. The row of a tag without a tail thus reads FLOW,3,1,NULL,NULL,NULL.
        for (int i = 0; i < query.record().count(); ++i)
            values.append(query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
        lines.append(values.join(QLatin1Char(',')));
    }
    return lines;
}

// The order goes with the arrays {minute, hour, day} in the tests, which pair the suffix at i with
// the unit at i. A level put in elsewhere would be reckoned with the wrong span.
const QStringList levelSuffixes = {QStringLiteral("_minute"), QStringLiteral("_hour"),
                                   QStringLiteral("_day")};

// Every row of every table of the history `table`, table by table.
QStringList everyRow(const MSqlDataAgent &agent,
                     const QString &table = QStringLiteral("kelvora_history"))
{
    // The names of the tables go in between as lines of their own, so an empty table still shows:
    // a list ending in _meta means that the meta table has no rows. Two calls compared with each
    // other show a change in any of the seven tables.
    QStringList lines;
    // Rows may share tag and time, as -1.25 and 4.5 at 1766534461000 do in the first test. Value
    // and quality in the ordering give such rows a fixed place, without which equal contents could
    // compare as different.
    lines << rowsOf(agent, QStringLiteral("SELECT tag, t, value, quality FROM %1 ORDER BY tag, t, "
                                          "value, quality")
                               .arg(table));
    for (const QString &suffix : levelSuffixes) {
        lines << suffix
              << rowsOf(agent, QStringLiteral("SELECT tag, b, tmin, tmax, vmin, vmax, tlow, thigh "
                                              "FROM %1%2 ORDER BY tag, b")
                                   .arg(table, suffix));
    }
    lines << QStringLiteral("_tags")
          << rowsOf(agent, QStringLiteral("SELECT tag, samples, points, tail_t, tail_value, "
                                          "tail_quality FROM %1_tags ORDER BY tag")
                               .arg(table))
          << QStringLiteral("_sources")
          << rowsOf(agent, QStringLiteral("SELECT source, sequence FROM %1_sources ORDER BY source")
                               .arg(table))
          << QStringLiteral("_meta")
          << rowsOf(agent,
                    QStringLiteral("SELECT name, value FROM %1_meta ORDER BY name").arg(table));
    return lines;
}

// The rows a level whose rows span `unit` must hold for the rows of the table, reckoned one
// row at a time: b = t / unit (towards zero), the first and last time, the lowest and highest
// value and the earliest time of each.
QStringList reckonLevel(const MSqlDataAgent &agent, qint64 unit)
{
    // What one level row holds apart from its key. The members stand in the order of the braces
    // {t, t, t, t, v, v} below, so moving one would fill the wrong fields.
    struct Unit
    {
        qint64 first = 0, last = 0, tlow = 0, thigh = 0;
        double low = 0, high = 0;
    };
    // The map sorts by tag and then by b, which is the order levelRows() asks of the database. The
    // two lists compare line by line, which works because the tags used here are plain capital
    // letters that both sides sort alike.
    std::map<std::pair<QString, qint64>, Unit> units;
    QSqlQuery query(agent.database());
    query.setForwardOnly(true);
    EXPECT_TRUE(query.exec(QStringLiteral("SELECT tag, t, value FROM kelvora_history")));
    while (query.next()) {
        const QString tag = query.value(0).toString();
        const qint64 t = query.value(1).toLongLong();
        const double v = query.value(2).toDouble();
        // Division towards zero makes unit 0 twice as wide as the others: with minutes, -59999 and
        // 59999 both give 0, while -60000 gives -1. A time of -5 therefore shares its row with
        // times just after zero.
        const auto key = std::make_pair(tag, t / unit);
        auto found = units.find(key);
        if (found == units.end()) {
            // The first row of a unit is at once its first and last time and both extremes, so no
            // sentinel value is needed and the zeros of a fresh Unit never enter a comparison.
            units[key] = {t, t, t, t, v, v};
            continue;
        }
        Unit &u = found->second;
        u.first = std::min(u.first, t);
        u.last = std::max(u.last, t);
        // The select has no ORDER BY, so rows come in any order and a tie has to be settled by
        // time. With the value 2 at t = 10 and then again at t = 5, low stays 2 and tlow moves
        // back to 5.
        if (v < u.low || (v == u.low && t < u.tlow)) {
            u.low = v;
            u.tlow = t;
        }
        if (v > u.high || (v == u.high && t < u.thigh)) {
            u.high = v;
            u.thigh = t;
        }
    }
    QStringList lines;
    for (const auto &[key, u] : units) {
        // The extremes go through QVariant as the columns do in rowsOf(), so that the same double
        // gives the same text on both sides. A different way of formatting would report
        // differences that are not in the data.
        lines << QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8")
                     .arg(key.first)
                     .arg(key.second)
                     .arg(u.first)
                     .arg(u.last)
                     .arg(QVariant(u.low).toString(), QVariant(u.high).toString())
                     .arg(u.tlow)
                     .arg(u.thigh);
    }
    return lines;
}

// Selects the columns in the order in which reckonLevel() joins its fields; both have to change
// together.
QStringList levelRows(const MSqlDataAgent &agent, const QString &suffix)
{
    return rowsOf(agent, QStringLiteral("SELECT tag, b, tmin, tmax, vmin, vmax, tlow, thigh FROM "
                                        "kelvora_history%1 ORDER BY tag, b")
                             .arg(suffix));
}

// Shortens the sample lists of the tests. Without a third argument the quality is Good, which the
// table holds as 0; Stale is 1 and Bad is 2, as the expected rows show.
MHistorySample point(qint64 t, double v, Quality q = MHistorySample::Good)
{
    return MHistorySample{t, v, q};
}

using HistoryWriteTest = SqlHistoryFixture<Backend>;

// One batch of two tags: the points with their qualities in the table, each level's rows,
// the counters and tails, the source's sequence: row by row as written here.
TEST_P(HistoryWriteTest, BatchLeavesTheseRows)
{
    MHistoryBatch batch;
    batch.setSource(QStringLiteral("spool-1"));
    batch.setSequence(7);
    // Two points at the same time are allowed, since a point may not lie before the one before it
    // but may share its time. They land in minute 29442241, where the lower gives vmin -1.25, the
    // higher vmax 4.5, and both times of extremes are that one time.
    batch.addPoints(QStringLiteral("LEVEL"),
                    {point(start + 1000, 2.5), point(start + 61000, -1.25, MHistorySample::Stale),
                     point(start + 61000, 4.5, MHistorySample::Bad)});
    // A second call for the same tag adds to its points instead of replacing them: LEVEL ends with
    // 4 points. This one lies in the next hour but on the same day, so it opens hour 490705 and
    // joins day 20446.
    batch.addPoints(QStringLiteral("LEVEL"), {point(start + hour + 5, 3.5)});
    // Samples are counted apart from points: 40 samples of which 4 were kept as points give
    // LEVEL,40,4. The tail set next lies after the last point, at start + hour + 900, and goes to
    // the tags row only, not to the table or the levels.
    batch.addSamples(QStringLiteral("LEVEL"), 40);
    batch.setTail(QStringLiteral("LEVEL"), point(start + hour + 900, 3.75));
    batch.addSamples(QStringLiteral("FLOW"), 3);
    // One millisecond before midnight puts FLOW in the units before those of LEVEL: minute
    // 29442239, hour 490703 and day 20445. A division that rounded would show here.
    batch.addPoints(QStringLiteral("FLOW"), {point(start - 1, 0.5)});
    ASSERT_TRUE(history.write(batch)) << qPrintable(agent.errorString());
    // wasStored() tells whether the last write() found its batch already in the database, so false
    // after a successful write means that this call put the rows in.
    EXPECT_FALSE(history.wasStored());

    const QString s = QString::number(start);
    const QStringList expected = {
        QStringLiteral("FLOW,1766534399999,0.5,0"),
        QStringLiteral("LEVEL,1766534401000,2.5,0"),
        QStringLiteral("LEVEL,1766534461000,-1.25,1"),
        QStringLiteral("LEVEL,1766534461000,4.5,2"),
        QStringLiteral("LEVEL,1766538000005,3.5,0"),
        QStringLiteral("_minute"),
        QStringLiteral("FLOW,29442239,1766534399999,1766534399999,0.5,0.5,1766534399999,"
                       "1766534399999"),
        QStringLiteral("LEVEL,29442240,1766534401000,1766534401000,2.5,2.5,1766534401000,"
                       "1766534401000"),
        QStringLiteral("LEVEL,29442241,1766534461000,1766534461000,-1.25,4.5,1766534461000,"
                       "1766534461000"),
        QStringLiteral("LEVEL,29442300,1766538000005,1766538000005,3.5,3.5,1766538000005,"
                       "1766538000005"),
        QStringLiteral("_hour"),
        QStringLiteral("FLOW,490703,1766534399999,1766534399999,0.5,0.5,1766534399999,"
                       "1766534399999"),
        QStringLiteral("LEVEL,490704,1766534401000,1766534461000,-1.25,4.5,1766534461000,"
                       "1766534461000"),
        QStringLiteral("LEVEL,490705,1766538000005,1766538000005,3.5,3.5,1766538000005,"
                       "1766538000005"),
        QStringLiteral("_day"),
        QStringLiteral("FLOW,20445,1766534399999,1766534399999,0.5,0.5,1766534399999,"
                       "1766534399999"),
        QStringLiteral("LEVEL,20446,1766534401000,1766538000005,-1.25,4.5,1766534461000,"
                       "1766534461000"),
        QStringLiteral("_tags"),
        QStringLiteral("FLOW,3,1,NULL,NULL,NULL"),
        QStringLiteral("LEVEL,40,4,1766538000900,3.75,0"),
        QStringLiteral("_sources"),
        QStringLiteral("spool-1,7"),
        QStringLiteral("_meta"),
    };
    EXPECT_EQ(everyRow(agent), expected);
    bool ok = false;
    EXPECT_EQ(history.storedSequence(QStringLiteral("spool-1"), &ok), 7);
    EXPECT_TRUE(ok);
    // A source that never wrote has the sequence 0, and ok tells this apart from a failed query.
    // Sequences in use therefore have to start above 0.
    EXPECT_EQ(history.storedSequence(QStringLiteral("spool-2"), &ok), 0);
    EXPECT_TRUE(ok);
}

// Random batches of several tags, out of order between batches, times around zero and
// across units, values that repeat: every level holds what the rows of the table make of it,
// and summarize() builds the same rows again.
TEST_P(HistoryWriteTest, LevelsFollowTheRowsOfRandomWrites)
{
    // The fixed seed gives the same batches on every run, so a failure can be repeated. Adding or
    // removing a call of the generator changes all the batches after it.
    QRandomGenerator random(28);
    const QStringList tags = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    for (int b = 0; b < 24; ++b) {
        MHistoryBatch batch;
        for (const QString &tag : tags) {
            // A few hours around a random centre: near zero, a day start, or far back.
            const qint64 centres[] = {0, -day, start, 3 * day + 7};
            // The walk begins up to two hours either side of the centre, in whole seconds: hour /
            // 1000 is 3600, so the offset is 0 to 14399 seconds. Around 0 this gives times of both
            // signs in one unit, and around a day start it crosses the day.
            qint64 t = centres[random.bounded(4)] - 2 * hour +
                       qint64(random.bounded(4 * int(hour / 1000))) * 1000;
            QVector<MHistorySample> points;
            const int count = random.bounded(40);
            for (int i = 0; i < count; ++i) {
                // Steps are never negative, because write() refuses points of a tag that go back
                // in time; disorder arises only between batches. About one step in three is 0 and
                // repeats the time, the others stay under 20 minutes, so points skip minutes and
                // cross hours.
                t += random.bounded(3) == 0 ? 0 : qint64(random.bounded(int(20 * minute)));
                // Only seven values, -3 to 3, are drawn, so many rows of a unit tie for lowest or
                // highest and the rule of the earliest time is put to use, also when the earlier
                // time comes in a later batch.
                points.append(
                    point(t, double(random.bounded(7)) - 3.0, Quality(random.bounded(3))));
            }
            // The count may be 0, so some tags of a batch come with an empty list of points and no
            // samples; write() has to accept them.
            batch.addPoints(tag, points);
            batch.addSamples(tag, count);
        }
        ASSERT_TRUE(history.write(batch)) << qPrintable(agent.errorString());
    }
    const qint64 units[] = {minute, hour, day};
    QStringList written;
    for (int i = 0; i < 3; ++i) {
        const QStringList rows = levelRows(agent, levelSuffixes.at(i));
        // The levels were kept up batch by batch, the reckoning sees the finished table once. They
        // agree only if each write merges its points into level rows that earlier batches left.
        EXPECT_EQ(rows, reckonLevel(agent, units[i])) << qPrintable(levelSuffixes.at(i));
        written << rows;
    }
    ASSERT_TRUE(history.summarize()) << qPrintable(agent.errorString());
    QStringList rebuilt;
    for (const QString &suffix : levelSuffixes)
        rebuilt << levelRows(agent, suffix);
    // summarize() is held against the rows the writes left, which the loop above has compared with
    // the reckoning; all three ways to the levels have to give the same rows.
    EXPECT_EQ(rebuilt, written);
}

// A batch of a source is stored once: written again, or with a sequence not above the stored
// one, it writes nothing and says so; another source keeps a sequence of its own.
TEST_P(HistoryWriteTest, BatchOfASourceIsStoredOnce)
{
    MHistoryBatch batch;
    batch.setSource(QStringLiteral("north"));
    batch.setSequence(5);
    batch.addPoints(QStringLiteral("T"), {point(start, 1.0), point(start + 1000, 2.0)});
    batch.addSamples(QStringLiteral("T"), 9);
    batch.setTail(QStringLiteral("T"), point(start + 1500, 2.5));
    ASSERT_TRUE(history.write(batch)) << qPrintable(agent.errorString());
    EXPECT_FALSE(history.wasStored());
    const QStringList once = everyRow(agent);

    // The same batch again is a success, not an error: a sender that missed the first answer can
    // repeat it. Only wasStored() shows the difference.
    ASSERT_TRUE(history.write(batch)) << qPrintable(agent.errorString());
    EXPECT_TRUE(history.wasStored());
    EXPECT_EQ(everyRow(agent), once);

    // The copy keeps the points of the first batch and gains one more at start + 2000. Sequence 4
    // is below the stored 5, so even the new point and the new tail are left out: the sequence
    // decides, not the contents.
    MHistoryBatch older = batch;
    older.setSequence(4);
    older.addPoints(QStringLiteral("T"), {point(start + 2000, 3.0)});
    older.setTail(QStringLiteral("T"), point(start + 2500, 3.5));
    ASSERT_TRUE(history.write(older)) << qPrintable(agent.errorString());
    EXPECT_TRUE(history.wasStored());
    EXPECT_EQ(everyRow(agent), once);

    // The same points under another source are stored again, since the table allows equal rows and
    // sources are not compared with each other. Samples go from 9 to 18 and points from 2 to 4.
    MHistoryBatch other = batch;
    other.setSource(QStringLiteral("south"));
    other.setSequence(1);
    ASSERT_TRUE(history.write(other)) << qPrintable(agent.errorString());
    EXPECT_FALSE(history.wasStored());
    qint64 samples = 0;
    qint64 points = 0;
    ASSERT_TRUE(history.tagCounts(QStringLiteral("T"), &samples, &points));
    EXPECT_EQ(samples, 18);
    EXPECT_EQ(points, 4);
    EXPECT_EQ(history.storedSequence(QStringLiteral("north")), 5);
    EXPECT_EQ(history.storedSequence(QStringLiteral("south")), 1);

    // The next sequence is taken though its points equal those stored before, which shows once
    // more that contents play no part.
    MHistoryBatch next = batch;
    next.setSequence(6);
    ASSERT_TRUE(history.write(next)) << qPrintable(agent.errorString());
    EXPECT_FALSE(history.wasStored());
    EXPECT_EQ(history.storedSequence(QStringLiteral("north")), 6);
}

// A write refused by its checks, or failing at its last step in the database, leaves every
// table as it was; the error names the tag and the point.
struct FailureCase
{
    const char *name;
    // The points given to tag P; Q gets a valid point of its own in the same batch.
    QVector<MHistorySample> points;
    MHistorySample tail;
    // The test reads only the kind of the value: -1 leaves the source out, 0 is passed on as it
    // is, and a positive one becomes 2.
    qint64 sequence; // -1: no source
    // A piece of text the error has to contain. Points are numbered from 0 within their tag, so
    // the third is "point 2".
    const char *error;
};

// Both constants have to stand above failureCases. Objects of one source file are initialised in
// the order of their definitions, and the table copies these values when it is built.
const double nan = std::nan("");
const double infinity = std::numeric_limits<double>::infinity();

// The checked cases put the bad point last or the fault in the tail, after good data, so that a
// write which stored while checking would leave rows behind. In the LastStep cases all the data is
// valid and the refusal comes from the database.
const FailureCase failureCases[] = {
    {"NaNAtTheEnd",
     {point(start, 1), point(start + 1, 2), point(start + 2, nan)},
     point(start + 3, 1),
     1,
     "point 2 of 'P' at 1766534400002 has no finite value"},
    {"Infinity", {point(start, infinity)}, point(start + 3, 1), 1, "point 0 of 'P'"},
    {"QualityOutOfRange",
     {point(start, 1), point(start + 5, 1, Quality(3))},
     point(start + 6, 1),
     1,
     "point 1 of 'P' at 1766534400005 has the quality 3"},
    {"TimeOutOfOrderAtTheEnd",
     {point(start, 1), point(start + 10, 1), point(start + 9, 1)},
     point(start + 11, 1),
     1,
     "point 2 of 'P' at 1766534400009 lies before the point before it"},
    {"TailBeforeTheLastPoint",
     {point(start, 1), point(start + 10, 1)},
     point(start + 5, 1),
     1,
     "the tail of 'P' at 1766534400005 lies before the last point"},
    {"TailNaN", {point(start, 1)}, point(start + 5, nan), 1, "the tail of 'P'"},
    {"SequenceZero", {point(start, 1)}, point(start + 5, 1), 0, "has the sequence 0"},
    // The database refuses the tags row, the last step of the write (see below).
    {"LastStepRefused",
     {point(start, 1), point(start + 2 * day, 2)},
     point(start + 2 * day + 1, 1),
     1,
     "failed"},
    // The same without source: on PostgreSQL the batch goes as one statement on its own.
    {"LastStepRefusedWithoutSource",
     {point(start, 1), point(start + 2 * day, 2)},
     point(start + 2 * day + 1, 1),
     -1,
     "failed"},
};

// gtest finds this by the type of the argument and prints the name of the case instead of the
// bytes of the struct.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

using HistoryFailureTest = SqlHistoryFixture<std::tuple<Backend, FailureCase>>;

TEST_P(HistoryFailureTest, FailedWriteLeavesEveryTableAsItWas)
{
    const FailureCase &c = std::get<1>(GetParam());
    // Gives every kind of table but meta something to lose: a row, its levels, a tags row and
    // sequence 1 of the source. Against empty tables, a failed write that removed or changed old
    // rows would go unseen.
    MHistoryBatch first;
    first.setSource(QStringLiteral("spool"));
    first.setSequence(1);
    first.addPoints(QStringLiteral("Q"), {point(start - day, 7)});
    ASSERT_TRUE(history.write(first)) << qPrintable(agent.errorString());
    const bool postgres = database.backend() == Backend::PostgreSQL;
    if (QByteArray(c.name).startsWith("LastStepRefused")) {
        // The limit of 1000 lets the row of Q stay and stops the 5000 samples of P. PostgreSQL
        // checks existing rows when the constraint is added, so Q has to lie below it. The SQLite
        // trigger fires on inserts only, which suits P because it has no tags row yet.
        ASSERT_TRUE(runSql(
            agent, {postgres ? QStringLiteral("ALTER TABLE kelvora_history_tags ADD CONSTRAINT "
                                              "few CHECK (samples < 1000)")
                             : QStringLiteral("CREATE TRIGGER few BEFORE INSERT ON "
                                              "kelvora_history_tags WHEN NEW.samples >= 1000 "
                                              "BEGIN SELECT RAISE(ABORT, 'too many'); END")}));
    }
    // Taken after the constraint or trigger is in place and right before the write, so that the
    // comparison at the end covers that write alone.
    const QStringList before = everyRow(agent);

    MHistoryBatch batch;
    if (c.sequence >= 0) {
        batch.setSource(QStringLiteral("spool"));
        // The first batch used sequence 1 of this source, so a batch meant to reach its checks or
        // the last step needs 2. With 1 it would count as stored already.
        batch.setSequence(c.sequence == 0 ? 0 : 2);
    }
    // A valid point of another tag stands before the faulty one. It must not be stored either: a
    // batch goes in whole or not at all, not tag by tag.
    batch.addPoints(QStringLiteral("Q"), {point(start, 8)});
    batch.addPoints(QStringLiteral("P"), c.points);
    batch.setTail(QStringLiteral("P"), c.tail);
    batch.addSamples(QStringLiteral("P"), 5000);
    EXPECT_FALSE(history.write(batch));
    EXPECT_TRUE(agent.errorString().contains(QLatin1String(c.error)))
        << qPrintable(agent.errorString());
    EXPECT_TRUE(agent.errorString().contains(QStringLiteral("'kelvora_history'")))
        << qPrintable(agent.errorString());
    EXPECT_EQ(everyRow(agent), before);
    // The sequence must not move with a failed write. If it became 2, the same batch sent again
    // would be taken for stored and its points would be lost.
    EXPECT_EQ(history.storedSequence(QStringLiteral("spool")), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, HistoryFailureTest, onBothBackends(failureCases),
                         backendCaseName<FailureCase>);

// Counters and tails: a tail set, left, then cleared as it becomes a point; append() of
// samples counts each as a sample and a point; the last point is the newest row.
TEST_P(HistoryWriteTest, CountersAndTails)
{
    MHistoryBatch batch;
    batch.addPoints(QStringLiteral("Z"), {point(start, 1.0)});
    batch.addSamples(QStringLiteral("Z"), 10);
    batch.setTail(QStringLiteral("Z"), point(start + 900, 1.5, MHistorySample::Stale));
    ASSERT_TRUE(history.write(batch)) << qPrintable(agent.errorString());
    MHistorySample sample;
    bool found = false;
    ASSERT_TRUE(history.tail(QStringLiteral("Z"), &sample, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(sample, point(start + 900, 1.5, MHistorySample::Stale));

    // A batch that names no tail for the tag leaves the stored one alone; only setTail() and
    // clearTail() change it.
    MHistoryBatch counts;
    counts.addSamples(QStringLiteral("Z"), 4);
    ASSERT_TRUE(history.write(counts)) << qPrintable(agent.errorString());
    ASSERT_TRUE(history.tail(QStringLiteral("Z"), &sample, &found));
    EXPECT_TRUE(found);

    MHistoryBatch cleared;
    // The point repeats the tail stored before, as happens when a tail turns out to be kept. Of
    // setTail() and clearTail() on one tag the later call holds, so the tail at start + 950 never
    // reaches the tags row.
    cleared.addPoints(QStringLiteral("Z"), {point(start + 900, 1.5, MHistorySample::Stale)});
    cleared.setTail(QStringLiteral("Z"), point(start + 950, 9));
    cleared.clearTail(QStringLiteral("Z"));
    ASSERT_TRUE(history.write(cleared)) << qPrintable(agent.errorString());
    ASSERT_TRUE(history.tail(QStringLiteral("Z"), &sample, &found));
    EXPECT_FALSE(found);
    ASSERT_TRUE(history.lastPoint(QStringLiteral("Z"), &sample, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(sample, point(start + 900, 1.5, MHistorySample::Stale));

    // Later time first: append() accepts start + 5 before start + 3, while write() refuses such an
    // order within the points of a tag.
    ASSERT_TRUE(
        history.append(QStringLiteral("A"), {{double(start + 5), 1.0}, {double(start + 3), 2.0}}))
        << qPrintable(agent.errorString());
    ASSERT_TRUE(history.append(QStringLiteral("A"),
                               QVector<MHistorySample>{point(start + 7, 3.0, MHistorySample::Bad)}))
        << qPrintable(agent.errorString());
    qint64 samples = 0;
    qint64 points = 0;
    ASSERT_TRUE(history.tagCounts(QStringLiteral("Z"), &samples, &points));
    // The samples of Z are the 10 and 4 of addSamples(); its two points add nothing to them. For
    // A, each of the three appended values counts on both sides.
    EXPECT_EQ(std::make_pair(samples, points), std::make_pair(qint64(14), qint64(2)));
    ASSERT_TRUE(history.tagCounts(QStringLiteral("A"), &samples, &points));
    EXPECT_EQ(std::make_pair(samples, points), std::make_pair(qint64(3), qint64(3)));
    ASSERT_TRUE(history.lastPoint(QStringLiteral("A"), &sample, &found));
    EXPECT_EQ(sample, point(start + 7, 3.0, MHistorySample::Bad));
    bool ok = false;
    EXPECT_EQ(history.tags(&ok), (QStringList{QStringLiteral("A"), QStringLiteral("Z")}));
    EXPECT_TRUE(ok);

    // An unknown tag is an error for tagCounts(), but for lastPoint() and tail() it is a success
    // with found set to false. Callers have to look at found before they use the sample.
    EXPECT_FALSE(history.tagCounts(QStringLiteral("NONE"), &samples, &points));
    EXPECT_TRUE(agent.errorString().contains(QStringLiteral("no tag 'NONE'")))
        << qPrintable(agent.errorString());
    ASSERT_TRUE(history.lastPoint(QStringLiteral("NONE"), &sample, &found));
    EXPECT_FALSE(found);
    ASSERT_TRUE(history.tail(QStringLiteral("NONE"), &sample, &found));
    EXPECT_FALSE(found);
}

// A sample whose value is infinite is refused by append() as by write(), naming the sample,
// and nothing of the call is written.
TEST_P(HistoryWriteTest, AppendRefusesInfiniteValues)
{
    const QStringList before = everyRow(agent);
    for (const double bad : {infinity, -infinity}) {
        // The good sample comes first, so storing one sample at a time would leave a row. The
        // number in the error counts from 0 within the call.
        EXPECT_FALSE(
            history.append(QStringLiteral("INF"),
                           QVector<QPointF>{{double(start), 1.0}, {double(start + 1), bad}}));
        EXPECT_TRUE(agent.errorString().contains(QStringLiteral("sample 1 has no finite value")))
            << qPrintable(agent.errorString());
    }
    EXPECT_EQ(everyRow(agent), before);
}

// Retention removes the rows before the cutoff and keeps the levels, counters and tails;
// summarize() afterwards keeps the levels of the units before it; rawFrom() only grows.
TEST_P(HistoryWriteTest, RetentionKeepsTheLevels)
{
    bool ok = false;
    // The lowest qint64 stands for a history from which nothing has been removed: the rows are
    // complete from any time on.
    EXPECT_EQ(history.rawFrom(&ok), std::numeric_limits<qint64>::min());
    EXPECT_TRUE(ok);
    QVector<MHistorySample> points;
    // The step of 7 hours and 13 ms over 42 days gives 144 points, and the 13 ms move the times
    // off the bounds of the units.
    for (qint64 t = start - 40 * day; t < start + 2 * day; t += 7 * hour + 13)
        points.append(point(t, double(t % 17)));
    ASSERT_TRUE(history.append(QStringLiteral("R"), points)) << qPrintable(agent.errorString());
    // The only row of S lies before the cutoff, so afterwards S lives on in its level rows and
    // tags row alone. A summarize() that rebuilt everything from the table would lose it.
    ASSERT_TRUE(history.append(QStringLiteral("S"), {point(start - 50 * day, 1.0)}))
        << qPrintable(agent.errorString());
    QStringList levels;
    for (const QString &suffix : levelSuffixes)
        levels << levelRows(agent, suffix);
    const QStringList tags = rowsOf(agent, QStringLiteral("SELECT * FROM kelvora_history_tags"));

    // Five minutes and 17 ms after a midnight lies inside a minute, an hour and a day. On each
    // level the cutoff splits a unit, whose rows before the cutoff can no longer be read for a
    // rebuild.
    const qint64 cutoff = start - 3 * day + 5 * minute + 17;
    ASSERT_TRUE(history.removeBefore(cutoff)) << qPrintable(agent.errorString());
    QStringList kept;
    for (const MHistorySample &p : points) {
        // The cutoff itself belongs to what stays: a row is removed only if its time is less.
        if (p.time >= cutoff)
            kept << QStringLiteral("R,%1,%2,0").arg(p.time).arg(QVariant(p.value).toString());
    }
    EXPECT_EQ(rowsOf(agent, QStringLiteral("SELECT tag, t, value, quality FROM kelvora_history "
                                           "ORDER BY tag, t")),
              kept);
    QStringList after;
    for (const QString &suffix : levelSuffixes)
        after << levelRows(agent, suffix);
    EXPECT_EQ(after, levels);
    EXPECT_EQ(rowsOf(agent, QStringLiteral("SELECT * FROM kelvora_history_tags")), tags);
    EXPECT_EQ(history.rawFrom(&ok), cutoff);
    EXPECT_TRUE(ok);

    // The rows removed are no longer there to summarize, so the units that held them have to keep
    // what they have, while later units may be built anew. The result has to be the same as before
    // either way.
    ASSERT_TRUE(history.summarize()) << qPrintable(agent.errorString());
    after.clear();
    for (const QString &suffix : levelSuffixes)
        after << levelRows(agent, suffix);
    EXPECT_EQ(after, levels);

    // An earlier cutoff succeeds without moving rawFrom() back, since the rows between the two
    // cutoffs are already gone and cannot be promised again.
    ASSERT_TRUE(history.removeBefore(cutoff - day)) << qPrintable(agent.errorString());
    EXPECT_EQ(history.rawFrom(), cutoff);
}

// Retention of more rows than one statement deletes, many of them at one time: every row
// before the cutoff goes, every row after it stays.
TEST_P(HistoryWriteTest, RetentionOfManyRowsAtOneTime)
{
    const QString series =
        database.backend() == Backend::PostgreSQL
            ? QStringLiteral("SELECT g FROM generate_series(1, 70000) g")
            : QStringLiteral("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s "
                             "WHERE g < 70000) SELECT g FROM s");
    // Rows 1 to 60000 all have the time start, row g above that has start + g. Deleting in steps
    // bounded by time alone could not divide the first 60000. The insert goes straight to the
    // table, so M has neither level rows nor counters from it.
    ASSERT_TRUE(runSql(agent, {QStringLiteral("INSERT INTO kelvora_history (tag, t, value) "
                                              "SELECT 'M', CASE WHEN g <= 60000 THEN %1 ELSE "
                                              "%1 + g END, g FROM (%2) q")
                                   .arg(start)
                                   .arg(series)}));
    ASSERT_TRUE(history.append(QStringLiteral("N"), {point(start, 1), point(start + 65000, 2)}))
        << qPrintable(agent.errorString());
    // Rows 65000 to 70000 have times from the cutoff on, which makes the 5001 of M that stay. N
    // keeps its point exactly at the cutoff and loses the one at start.
    ASSERT_TRUE(history.removeBefore(start + 65000)) << qPrintable(agent.errorString());
    EXPECT_EQ(
        rowsOf(agent, QStringLiteral("SELECT tag, COUNT(*), MIN(t) FROM kelvora_history "
                                     "GROUP BY tag ORDER BY tag")),
        (QStringList{QStringLiteral("M,5001,1766534465000"), QStringLiteral("N,1,1766534465000")}));
}

// A history keeps its statements prepared for one opening of the agent's connection: after
// the agent disconnects and connects again, writes prepare them afresh and go on.
TEST_P(HistoryWriteTest, WritesGoOnAcrossAReconnect)
{
    ASSERT_TRUE(history.append(QStringLiteral("C"), {point(start, 1)}))
        << qPrintable(agent.errorString());
    ASSERT_TRUE(agent.DisConnect(QString()));
    ASSERT_TRUE(agent.Connect(connection)) << qPrintable(agent.errorString());
    // An SQLite database in memory went with its connection.
    const qint64 before = database.backend() == Backend::SQLite ? 0 : 1;
    ASSERT_TRUE(history.create()) << qPrintable(agent.errorString());
    ASSERT_TRUE(history.append(QStringLiteral("C"), {point(start + 1, 2)}))
        << qPrintable(agent.errorString());
    qint64 points = 0;
    // A count that is not wanted may be passed as a null pointer.
    ASSERT_TRUE(history.tagCounts(QStringLiteral("C"), nullptr, &points));
    EXPECT_EQ(points, before + 1);
}

// Tables of an earlier version, made here by hand with rows: the table without `quality`, a
// per-minute table with or without the times of its extremes, nothing else. The upgrade keeps
// every row (Good), builds the new levels and counters from them, and writes go on; on
// PostgreSQL the table stays unpartitioned and retention deletes its rows.
struct UpgradeCase
{
    const char *name;
    // Whether the per-minute table already has the columns tlow and thigh. Without them the
    // upgrade has to find the times of the extremes from the rows.
    bool minuteTimes;
    // Whether the first call on the old tables is write() or create(). A program that only writes
    // must get the upgrade as well.
    bool byWrite;
};

const UpgradeCase upgradeCases[] = {
    {"CreateUpgrades", true, false},
    {"WriteUpgrades", true, true},
    {"WriteUpgradesTheOldestMinuteTable", false, true},
};

void PrintTo(const UpgradeCase &c, std::ostream *os)
{
    *os << c.name;
}

using HistoryUpgradeTest = SqlHistoryFixture<std::tuple<Backend, UpgradeCase>>;

TEST_P(HistoryUpgradeTest, EarlierTablesKeepEveryRow)
{
    const UpgradeCase &c = std::get<1>(GetParam());
    QStringList statements;
    // The tables of the present layout are dropped first to make room. There is no IF EXISTS, so
    // the fixture has to have created all seven, and a table added to the layout belongs in this
    // list too.
    for (const char *suffix : {"", "_minute", "_hour", "_day", "_tags", "_sources", "_meta"})
        statements << QStringLiteral("DROP TABLE kelvora_history%1").arg(QLatin1String(suffix));
    // The hand-made rows lie at start, start + 70 s and start + 2 h, that is in minutes 29442240,
    // 29442241 and 29442360. X at -5 lies in minute 0, because b is divided towards zero.
    statements << QStringLiteral("CREATE TABLE kelvora_history (tag VARCHAR(200) NOT NULL, t "
                                 "BIGINT NOT NULL, value DOUBLE PRECISION NOT NULL)")
               << QStringLiteral("CREATE INDEX kelvora_history_range ON kelvora_history (tag, t, "
                                 "value)")
               << QStringLiteral("CREATE TABLE kelvora_history_minute (tag VARCHAR(200) NOT NULL, "
                                 "b BIGINT NOT NULL, tmin BIGINT NOT NULL, tmax BIGINT NOT NULL, "
                                 "vmin DOUBLE PRECISION NOT NULL, vmax DOUBLE PRECISION NOT "
                                 "NULL%1, PRIMARY KEY (tag, b))")
                      .arg(c.minuteTimes ? QStringLiteral(", tlow BIGINT, thigh BIGINT")
                                         : QString())
               << QStringLiteral("INSERT INTO kelvora_history VALUES ('OLD', 1766534400000, 1.5), "
                                 "('OLD', 1766534470000, -2), ('OLD', 1766541600000, 4), "
                                 "('X', -5, 0.25)");
    if (c.minuteTimes) {
        // These rows are what the per-minute level holds for the four points, so the upgrade may
        // keep them or build them again with the same outcome.
        statements << QStringLiteral(
            "INSERT INTO kelvora_history_minute VALUES ('OLD', 29442240, 1766534400000, "
            "1766534400000, 1.5, 1.5, 1766534400000, 1766534400000), ('OLD', 29442241, "
            "1766534470000, 1766534470000, -2, -2, 1766534470000, 1766534470000), ('OLD', "
            "29442360, 1766541600000, 1766541600000, 4, 4, 1766541600000, 1766541600000), ('X', "
            "0, -5, -5, 0.25, 0.25, -5, -5)");
    } else {
        statements << QStringLiteral(
            "INSERT INTO kelvora_history_minute VALUES ('OLD', 29442240, 1766534400000, "
            "1766534400000, 1.5, 1.5), ('OLD', 29442241, 1766534470000, 1766534470000, -2, -2), "
            "('OLD', 29442360, 1766541600000, 1766541600000, 4, 4), ('X', 0, -5, -5, 0.25, 0.25)");
    }
    ASSERT_TRUE(runSql(agent, statements));

    if (c.byWrite) {
        MHistoryBatch batch;
        // One new point, Bad so that it stands out from the Good given to the old rows, and 2
        // samples. The write has to upgrade first and then add to the counters it has just built.
        batch.addPoints(QStringLiteral("OLD"), {point(start + 3 * hour, 0.5, MHistorySample::Bad)});
        batch.addSamples(QStringLiteral("OLD"), 2);
        ASSERT_TRUE(history.write(batch)) << qPrintable(agent.errorString());
    } else {
        ASSERT_TRUE(history.create()) << qPrintable(agent.errorString());
    }
    QStringList rows = {QStringLiteral("OLD,1766534400000,1.5,0"),
                        QStringLiteral("OLD,1766534470000,-2,0"),
                        QStringLiteral("OLD,1766541600000,4,0")};
    if (c.byWrite)
        rows << QStringLiteral("OLD,1766545200000,0.5,2");
    rows << QStringLiteral("X,-5,0.25,0");
    EXPECT_EQ(rowsOf(agent, QStringLiteral("SELECT tag, t, value, quality FROM kelvora_history "
                                           "ORDER BY tag, t")),
              rows);
    const qint64 units[] = {minute, hour, day};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(levelRows(agent, levelSuffixes.at(i)), reckonLevel(agent, units[i]));
    // Each old row counts as one sample and one point, as nothing more is known of it: OLD starts
    // with 3 and 3. The write adds 2 samples and 1 point, which gives 5 and 4. No tail can be
    // known.
    EXPECT_EQ(
        rowsOf(agent, QStringLiteral("SELECT tag, samples, points, tail_t FROM "
                                     "kelvora_history_tags ORDER BY tag")),
        (QStringList{c.byWrite ? QStringLiteral("OLD,5,4,NULL") : QStringLiteral("OLD,3,3,NULL"),
                     QStringLiteral("X,1,1,NULL")}));
    if (database.backend() == Backend::PostgreSQL) {
        // In the catalogue r is an ordinary table; a partitioned one would show p.
        EXPECT_EQ(rowsOf(agent, QStringLiteral("SELECT relkind FROM pg_class WHERE relname = "
                                               "'kelvora_history'")),
                  QStringList{QStringLiteral("r")});
    }
    const QStringList minutes = levelRows(agent, QStringLiteral("_minute"));
    // The cutoff removes the first two rows of OLD and the only row of X. On this unpartitioned
    // table no month can be dropped, so the rows have to be deleted one by one, and the minutes
    // stay as they were.
    ASSERT_TRUE(history.removeBefore(start + hour)) << qPrintable(agent.errorString());
    EXPECT_EQ(rowsOf(agent, QStringLiteral("SELECT tag, t FROM kelvora_history ORDER BY tag, t")),
              c.byWrite ? (QStringList{QStringLiteral("OLD,1766541600000"),
                                       QStringLiteral("OLD,1766545200000")})
                        : QStringList{QStringLiteral("OLD,1766541600000")});
    EXPECT_EQ(levelRows(agent, QStringLiteral("_minute")), minutes);
}

INSTANTIATE_TEST_SUITE_P(Backends, HistoryUpgradeTest, onBothBackends(upgradeCases),
                         backendCaseName<UpgradeCase>);

// The partitions of the table and their bounds, from the catalogue.
QStringList partitions(const MSqlDataAgent &agent)
{
    // Lists only the direct children of the table with their bounds as PostgreSQL prints them. The
    // digits of a month sort before the letters of pother, so the DEFAULT partition comes last, as
    // the expected lists have it.
    return rowsOf(agent, QStringLiteral("SELECT c.relname, pg_get_expr(c.relpartbound, c.oid) "
                                        "FROM pg_inherits i JOIN pg_class c ON c.oid = "
                                        "i.inhrelid WHERE i.inhparent = "
                                        "'kelvora_history'::regclass ORDER BY 1"));
}

// On PostgreSQL a new table is partitioned by month for the years 1900 to 2399, the rest in
// the DEFAULT partition; write() makes the months it needs (moving rows the DEFAULT partition
// holds of them), retention drops whole months before the cutoff and deletes the rest.
TEST(HistoryPartitions, MonthsAreMadeOnDemandAndDroppedByRetention)
{
    TestDatabase database(Backend::PostgreSQL);
    ASSERT_FALSE(database.connection().isEmpty()) << qPrintable(database.error());
    MSqlDataAgent agent;
    ASSERT_TRUE(agent.Connect(database.connection())) << qPrintable(agent.errorString());
    MSqlHistory history(agent);
    ASSERT_TRUE(history.create()) << qPrintable(agent.errorString());
    EXPECT_EQ(partitions(agent), QStringList{QStringLiteral("kelvora_history_pother,DEFAULT")});
    // Put in past write(), the row of 2026-02-10 lands in the DEFAULT partition, the only one so
    // far. PostgreSQL refuses a new partition while the DEFAULT one holds rows of its range, so
    // making February 2026 means moving this row first.
    ASSERT_TRUE(runSql(agent, {QStringLiteral("INSERT INTO kelvora_history VALUES ('H', "
                                              "1770681600000, 9, 0)")}));

    // The points come in pairs around the bounds: the last millisecond outside 1900 and the first
    // inside, the same at the end of 2399, and -1 and 0 around 1970. A month is found by calendar,
    // so -1 is December 1969, though its b on the levels is 0.
    const QVector<MHistorySample> points = {
        point(-2208988800001, 1), // 1899-12-31T23:59:59.999
        point(-2208988800000, 2), // 1900-01-01
        point(-1, 3),             // 1969-12-31T23:59:59.999
        point(0, 4),
        point(start, 5),
        point(1770681600001, 6),  // 2026-02-10
        point(13569465599999, 7), // 2399-12-31T23:59:59.999
        point(13569465600000, 8), // 2400-01-01
    };
    ASSERT_TRUE(history.append(QStringLiteral("H"), points)) << qPrintable(agent.errorString());
    // The lower bound belongs to the month and the upper one does not. December 1969 spans
    // 2678400000 ms, 31 days, and February 2026 spans 2419200000 ms, 28 days. Only months with
    // points are made, so January 2026 is missing.
    const QStringList made = {
        QStringLiteral("kelvora_history_p190001,FOR VALUES FROM ('-2208988800000') TO "
                       "('-2206310400000')"),
        QStringLiteral("kelvora_history_p196912,FOR VALUES FROM ('-2678400000') TO ('0')"),
        QStringLiteral("kelvora_history_p197001,FOR VALUES FROM ('0') TO ('2678400000')"),
        QStringLiteral("kelvora_history_p202512,FOR VALUES FROM ('1764547200000') TO "
                       "('1767225600000')"),
        QStringLiteral("kelvora_history_p202602,FOR VALUES FROM ('1769904000000') TO "
                       "('1772323200000')"),
        QStringLiteral("kelvora_history_p239912,FOR VALUES FROM ('13566787200000') TO "
                       "('13569465600000')"),
        QStringLiteral("kelvora_history_pother,DEFAULT"),
    };
    EXPECT_EQ(partitions(agent), made);
    // tableoid names the partition a row is really stored in, so this shows that the row from the
    // DEFAULT partition moved to February and was neither lost nor doubled.
    const QString where = QStringLiteral("SELECT tableoid::regclass::text, t FROM kelvora_history "
                                         "ORDER BY t, value");
    EXPECT_EQ(rowsOf(agent, where),
              (QStringList{QStringLiteral("kelvora_history_pother,-2208988800001"),
                           QStringLiteral("kelvora_history_p190001,-2208988800000"),
                           QStringLiteral("kelvora_history_p196912,-1"),
                           QStringLiteral("kelvora_history_p197001,0"),
                           QStringLiteral("kelvora_history_p202512,1766534400000"),
                           QStringLiteral("kelvora_history_p202602,1770681600000"),
                           QStringLiteral("kelvora_history_p202602,1770681600001"),
                           QStringLiteral("kelvora_history_p239912,13569465599999"),
                           QStringLiteral("kelvora_history_pother,13569465600000")}));
    QStringList levels;
    for (const QString &suffix : levelSuffixes)
        levels << levelRows(agent, suffix);

    // A second history on the table knows the months from the catalogue.
    MSqlHistory second(agent);
    // The point of G falls in December 2025, a month made by the other object; this one has not
    // made any and has to find it there.
    ASSERT_TRUE(second.append(QStringLiteral("G"), {point(start + 1, 1)}))
        << qPrintable(agent.errorString());

    // The cutoff lies inside January, which has no partition. The months up to December 2025 end
    // before it and go whole, with the point of G in the last; the row before 1900 is deleted from
    // the DEFAULT partition, which stays.
    const qint64 cutoff = 1767225600000 + 12 * hour; // 2026-01-01T12:00
    ASSERT_TRUE(history.removeBefore(cutoff)) << qPrintable(agent.errorString());
    EXPECT_EQ(partitions(agent), (QStringList{made.at(4), made.at(5), made.at(6)}));
    EXPECT_EQ(rowsOf(agent, where),
              (QStringList{QStringLiteral("kelvora_history_p202602,1770681600000"),
                           QStringLiteral("kelvora_history_p202602,1770681600001"),
                           QStringLiteral("kelvora_history_p239912,13569465599999"),
                           QStringLiteral("kelvora_history_pother,13569465600000")}));
    QStringList after;
    for (const QString &suffix : levelSuffixes)
        after << levelRows(agent, suffix);
    // G has one point and so one row on each of the three levels, and these outlive the dropped
    // month just as the rows of H do.
    EXPECT_EQ(after.size(), levels.size() + 3); // the rows of G
    EXPECT_EQ(history.rawFrom(), cutoff);

    // A month dropped is made again when a write needs it.
    ASSERT_TRUE(history.append(QStringLiteral("H"), {point(start + 2, 1)}))
        << qPrintable(agent.errorString());
    EXPECT_EQ(partitions(agent), (QStringList{made.at(3), made.at(4), made.at(5), made.at(6)}));
}

// The server goes away between two writes, and in the middle of one (its connection ends
// while the write's rows are in): the write fails and leaves nothing, the password stays out
// of the error, and the batch written again once the server answers is stored once.
TEST(HistoryLostServer, WriteAfterALostServerStoresTheBatchOnce)
{
    const SpareCluster cluster(4);
    ASSERT_TRUE(cluster.error().isEmpty()) << qPrintable(cluster.error());
    const PgCluster &spare = cluster.cluster();
    MSqlDataAgent agent;
    agent.setConnectTimeout(2000);
    ASSERT_TRUE(agent.Connect(spare.connection(QStringLiteral("kelvora"))))
        << qPrintable(agent.errorString());
    MSqlHistory history(agent);
    ASSERT_TRUE(history.create()) << qPrintable(agent.errorString());
    // The same sequence gives an equal batch each time, as a sender would repeat it from its
    // spool: batch 2 has points at start + 2000 and start + 2001 and 10 samples.
    const auto batchOf = [](qint64 sequence) {
        MHistoryBatch batch;
        batch.setSource(QStringLiteral("spool"));
        batch.setSequence(sequence);
        batch.addPoints(QStringLiteral("T"),
                        {point(start + sequence * 1000, 1), point(start + sequence * 1000 + 1, 2)});
        batch.addSamples(QStringLiteral("T"), 10);
        return batch;
    };
    ASSERT_TRUE(history.write(batchOf(1))) << qPrintable(agent.errorString());
    const QStringList first = everyRow(agent);

    ASSERT_TRUE(spare.control(QStringLiteral("stop")));
    EXPECT_FALSE(history.write(batchOf(2)));
    // An index of -1 means that the text does not occur. A connection error is where connection
    // details could slip into the message.
    EXPECT_EQ(agent.errorString().indexOf(spare.password()), -1);
    // No Connect() follows the restart: the writes below use the same agent and history that lost
    // the server.
    ASSERT_TRUE(spare.control(QStringLiteral("start"))) << "cannot restart the cluster";

    // The connection ends from within the write, after its points and levels went in.
    MSqlDataAgent other;
    ASSERT_TRUE(other.Connect(spare.connection(QStringLiteral("kelvora"))))
        << qPrintable(other.errorString());
    // The trigger ends the very session that runs it. It waits for an UPDATE of the tags table,
    // and batch 1 has already left a row for T there, so the second write reaches it with its
    // points already in.
    ASSERT_TRUE(runSql(other, {QStringLiteral("CREATE FUNCTION lose() RETURNS trigger LANGUAGE "
                                              "plpgsql AS $$ BEGIN PERFORM "
                                              "pg_terminate_backend(pg_backend_pid()); "
                                              "RETURN NEW; END $$"),
                               QStringLiteral("CREATE TRIGGER lose BEFORE UPDATE ON "
                                              "kelvora_history_tags FOR EACH ROW EXECUTE "
                                              "FUNCTION lose()")}))
        << qPrintable(other.errorString());
    EXPECT_FALSE(history.write(batchOf(2)));
    EXPECT_TRUE(agent.errorString().contains(QStringLiteral("terminating connection")))
        << qPrintable(agent.errorString());
    // Read over the second connection, since that of the agent was ended by the trigger.
    // PostgreSQL rolls back the transaction of a session that ends, so the tables are as they were
    // after batch 1.
    EXPECT_EQ(everyRow(other), first);
    ASSERT_TRUE(runSql(other, {QStringLiteral("DROP TRIGGER lose ON kelvora_history_tags")}));

    ASSERT_TRUE(history.write(batchOf(2))) << qPrintable(agent.errorString());
    // False here shows that neither of the two failed attempts left its sequence behind; true on
    // the repeat shows that this attempt did.
    EXPECT_FALSE(history.wasStored());
    ASSERT_TRUE(history.write(batchOf(2))) << qPrintable(agent.errorString());
    EXPECT_TRUE(history.wasStored());
    qint64 samples = 0;
    qint64 points = 0;
    ASSERT_TRUE(history.tagCounts(QStringLiteral("T"), &samples, &points));
    // Two batches of 10 samples and 2 points each, though batch 2 was sent four times. The count
    // of the rows is taken apart from the counters, which could be right while rows were doubled.
    EXPECT_EQ(std::make_pair(samples, points), std::make_pair(qint64(20), qint64(4)));
    EXPECT_EQ(rowsOf(other, QStringLiteral("SELECT COUNT(*) FROM kelvora_history")),
              QStringList{QStringLiteral("4")});
}

INSTANTIATE_TEST_SUITE_P(Backends, HistoryWriteTest,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend> &info) {
                             // gtest adds this text to the name of each test, so it has to differ
                             // between the backends and be free of spaces and the like.
                             return std::string(backendName(info.param));
                         });

} // namespace
