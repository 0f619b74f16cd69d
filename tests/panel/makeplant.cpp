// Makes the SQLite database that kelvora-panel --sql reads in the tests, afresh: a table of
// three tanks and, through the SQL agent's history, each tank's level once a second from two
// minutes ago to an hour from now, so that the panel finds two minutes of history whenever
// the test runs it within the hour.
// usage: makeplant FILE
#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSqlQuery>
#include <cstdio>

namespace {

bool fail(const QString &why)
{
    std::fprintf(stderr, "makeplant: %s\n", qPrintable(why));
    return false;
}

bool makeTanks(MSqlDataAgent &agent)
{
    QSqlQuery sql(agent.database());
    const bool made =
        sql.exec(QStringLiteral("DROP TABLE IF EXISTS tanks")) &&
        sql.exec(QStringLiteral("CREATE TABLE tanks (id INTEGER PRIMARY KEY, \"Name\" VARCHAR(16), "
                                "\"Level\" INTEGER, \"Pressure\" INTEGER)")) &&
        sql.exec(QStringLiteral("INSERT INTO tanks VALUES (1, 'T1', 97, 12), (2, 'T2', 60, 4), "
                                "(3, 'T3', 3, 2)"));
    return made || fail(sql.lastQuery());
}

// One sample a second of each tank's level, from two minutes ago to an hour from now.
bool makeHistory(MSqlDataAgent &agent)
{
    MSqlHistory history(agent);
    if (!history.create())
        return fail(agent.errorString());
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    const struct
    {
        const char *tag;
        double level;
    } tanks[] = {{"T1", 97}, {"T2", 60}, {"T3", 3}};
    for (const auto &tank : tanks) {
        QVector<QPointF> samples;
        for (int s = -120; s <= 3600; ++s)
            samples.append({now + 1000.0 * s, tank.level});
        if (!history.append(QString::fromLatin1(tank.tag), samples))
            return fail(agent.errorString());
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: makeplant FILE\n", stderr);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    if (QFile::exists(file) && !QFile::remove(file)) {
        fail(QStringLiteral("cannot remove '%1'").arg(file));
        return 1;
    }
    MSqlDataAgent agent;
    if (!agent.Connect(file)) {
        fail(agent.errorString());
        return 1;
    }
    return makeTanks(agent) && makeHistory(agent) ? 0 : 1;
}
