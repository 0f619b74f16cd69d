// What only a shared PostgreSQL store has: other stations' writes reaching an agent as a
// signal, and a server that stops in the middle of a write.
#include "support/signallog.h"
#include "support/sqlbackends.h"

#include <datamodel/mdataobject.h>
#include <datamodel/mdataset.h>
#include <sql/msqldataagent.h>

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

// Three rows with fixed values that both tests compare against later. The levels are exact in
// binary, so 12.5 and the rest can be compared with plain equality. ASSERT_TRUE returns from this
// helper only, so a failure here does not end the calling test by itself.
void makeTanks(MSqlDataAgent &agent)
{
    QSqlQuery query(agent.database());
    ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE tanks (id INTEGER PRIMARY KEY, name "
                                          "VARCHAR(40) NOT NULL, level DOUBLE PRECISION)")))
        << qPrintable(query.lastError().text());
    ASSERT_TRUE(query.exec(QStringLiteral(
        "INSERT INTO tanks VALUES (1, 'north', 12.5), (2, 'south', 80.25), (3, 'east', 97.0)")));
}

// The record index counts from 0 and is not the id: record 1 is 'south', whose id is 2.
void setValue(MDataSet &set, const char *field, int record, const QVariant &value)
{
    MDataFieldValue v(value);
    set.SetFieldValue(v, QString::fromLatin1(field), record);
}

TEST(PgStations, ChangeThroughOneStationReachesTheOther)
{
    TestDatabase database(Backend::PostgreSQL);
    ASSERT_FALSE(database.connection().isEmpty()) << qPrintable(database.error());
    MSqlDataAgent first;
    MSqlDataAgent second;
    ASSERT_TRUE(first.Connect(database.connection())) << qPrintable(first.errorString());
    ASSERT_TRUE(second.Connect(database.connection())) << qPrintable(second.errorString());
    makeTanks(first);

    MDataSet shown;
    // Read before the write, so this set holds 80.25 for 'south' until RegetData fetches the row
    // again.
    ASSERT_TRUE(first.QueryData(QStringLiteral("tanks"), shown));
    MDataSet edited;
    ASSERT_TRUE(second.QueryData(QStringLiteral("tanks"), edited));
    // The tables each agent is told others changed.
    SignalLog<QStringList> seenByFirst(first, &MSqlDataAgent::tableChanged);
    // Both logs are attached before UpdateData, so no signal of that write can slip past them.
    SignalLog<QStringList> seenBySecond(second, &MSqlDataAgent::tableChanged);
    setValue(edited, "level", 1, 33.0);
    ASSERT_TRUE(second.UpdateData(edited)) << qPrintable(second.errorString());

    ASSERT_TRUE(seenByFirst.wait());
    // Equality with a one-entry list also fails on a repeated signal or on another table's name.
    EXPECT_EQ(seenByFirst.values, QStringList{QStringLiteral("tanks")});
    ASSERT_TRUE(first.RegetData(shown));
    EXPECT_EQ(shown.GetFieldValue(QStringLiteral("level"), 1).value, QVariant(33.0));
    // Looked at only after the first station has had its signal, when the write has long been
    // announced.
    EXPECT_TRUE(seenBySecond.values.isEmpty()) << "a station is not told about its own writes";
}

// The server is stopped (immediate mode, as a crash) by a trigger on the second row the
// write reaches, so it dies between two statements of one transaction every time.
TEST(PgStations, ServerStoppedInTheMiddleOfUpdateDataLeavesNothingHalfWritten)
{
    // Stopping a server ends every session on it, so this test needs a cluster of its own.
    const SpareCluster cluster;
    ASSERT_TRUE(cluster.error().isEmpty()) << qPrintable(cluster.error());
    const PgCluster &spare = cluster.cluster();

    MSqlDataAgent agent;
    ASSERT_TRUE(agent.Connect(spare.connection(QStringLiteral("kelvora"))))
        << qPrintable(agent.errorString());
    makeTanks(agent);
    // With -W pg_ctl returns without waiting for the shutdown. That matters because a backend of
    // the very server being stopped runs the command and waits for it to end.
    const QString halt = QStringLiteral("/usr/lib/postgresql/15/bin/pg_ctl -D %1/data stop -m "
                                        "immediate -W")
                             .arg(spare.dir);
    QString error;
    ASSERT_TRUE(spare.runAsSuperuser(
        QStringLiteral("kelvora"),
        {QStringLiteral("CREATE FUNCTION halt_server() RETURNS trigger LANGUAGE plpgsql AS $$ "
                        "BEGIN IF NEW.name = 'halt' THEN COPY (SELECT 1) TO PROGRAM '%1'; "
                        "END IF; RETURN NEW; END $$")
             .arg(halt),
         QStringLiteral("CREATE TRIGGER halt BEFORE UPDATE ON tanks FOR EACH ROW "
                        "EXECUTE FUNCTION halt_server()")},
        error))
        << qPrintable(error);

    MDataSet set;
    ASSERT_TRUE(agent.QueryData(QStringLiteral("tanks"), set));
    // Record 0 keeps the name 'north', so the trigger lets this update through; the new name of
    // record 1 sets it off.
    setValue(set, "level", 0, 1.0);
    setValue(set, "name", 1, QStringLiteral("halt"));
    EXPECT_FALSE(agent.UpdateData(set));
    EXPECT_FALSE(agent.errorString().isEmpty());
    // The edits stay marked as changed after the failed write, so they are not taken for stored.
    EXPECT_TRUE(set.IsChanged());

    ASSERT_TRUE(spare.control(QStringLiteral("start"))) << "cannot restart the cluster";
    MDataSet after;
    // The same agent is used with no new Connect call, so it must also get over the lost
    // connection.
    ASSERT_TRUE(agent.QueryData(QStringLiteral("tanks"), after)) << qPrintable(agent.errorString());
    ASSERT_EQ(after.DataNum(), 3);
    // The update of this row had already run when the server died; reading 1.0 here would mean
    // half the transaction was kept.
    EXPECT_EQ(after.GetFieldValue(QStringLiteral("level"), 0).value, QVariant(12.5));
    EXPECT_EQ(after.GetFieldValue(QStringLiteral("name"), 1).value,
              QVariant(QStringLiteral("south")));
}

} // namespace
