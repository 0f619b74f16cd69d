// A plant's tank table and level history in an SQL database: the table is created, read into
// a data set, each tank colored by a saved decision, one level edited and written back, and
// an hour of level samples read into a 60-pixel trend.
// usage: sql DECISION.xml CONNECTION   (examples/data/tank-level.xml, an SQLite file or a
//                                       postgresql:// text)
#include <datamodel/mdataset.h>
#include <decision/mcolordecision.h>
#include <decision/mcolordecisionitem.h>
#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QSqlQuery>

#include <cstdio>

namespace {

bool check(bool ok, const MSqlDataAgent &agent)
{
    if (!ok)
        std::fprintf(stderr, "sql: %s\n", qPrintable(agent.errorString()));
    return ok;
}

bool loadDecision(const QString &path, MColorDecision &decision)
{
    QFile file(path);
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return false;
    QDomElement root = doc.documentElement();
    decision.ReadXml(&root);
    decision.UpdateGroupItems();
    return true;
}

// The color the decision gives for one tank's level and pressure.
QString colorOf(MColorDecision &decision, MDataSet &tanks, int row)
{
    for (const char *name : {"Level", "Pressure"}) {
        MDataFieldValue value = tanks.GetFieldValue(QString::fromLatin1(name), row);
        decision.GetData()->SetFieldValue(value, QString::fromLatin1(name), 0);
    }
    auto *rule = dynamic_cast<MColorDecisionItem *>(decision.GetRightItem());
    return rule ? rule->GetColor().name() : QStringLiteral("none");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MColorDecision decision;
    if (argc != 3 || !loadDecision(QString::fromLocal8Bit(argv[1]), decision))
        return 2;
    MSqlDataAgent agent;
    if (!check(agent.Connect(QString::fromLocal8Bit(argv[2])), agent))
        return 1;

    // The table, made afresh with the database's own SQL; the agent reads its schema. The
    // quotes keep the column names' case on PostgreSQL, which folds others to lower case.
    QSqlQuery sql(agent.database());
    if (!sql.exec(QStringLiteral("DROP TABLE IF EXISTS tanks")) ||
        !sql.exec(QStringLiteral("CREATE TABLE tanks (id INTEGER PRIMARY KEY, name VARCHAR(40), "
                                 "\"Level\" DOUBLE PRECISION, \"Pressure\" DOUBLE PRECISION)")) ||
        !sql.exec(QStringLiteral("INSERT INTO tanks VALUES (1, 'north', 7, 5), "
                                 "(2, 'south', 62, 6), (3, 'east', 97, 12)")))
        return 1;

    MDataSet tanks;
    if (!check(agent.QueryData(QStringLiteral("tanks"), tanks), agent))
        return 1;
    for (int r = 0; r < tanks.DataNum(); ++r) {
        std::printf("%-6s level %5.1f: %s\n",
                    qPrintable(tanks.GetFieldValue(QStringLiteral("name"), r).value.toString()),
                    tanks.GetFieldValue(QStringLiteral("Level"), r).value.toDouble(),
                    qPrintable(colorOf(decision, tanks, r)));
    }

    // An edit marks the value changed; UpdateData writes just that value, in one transaction.
    MDataFieldValue lowered(40.0);
    tanks.SetFieldValue(lowered, QStringLiteral("Level"), 2);
    if (!check(agent.UpdateData(tanks), agent) || !check(agent.RegetData(tanks), agent))
        return 1;
    std::printf("east written back: level %.1f, %s\n",
                tanks.GetFieldValue(QStringLiteral("Level"), 2).value.toDouble(),
                qPrintable(colorOf(decision, tanks, 2)));

    // An hour of one-second level samples with one spike, read for a 60-pixel trend.
    MSqlHistory history(agent);
    for (const char *suffix : {"", "_minute", "_hour", "_day", "_tags", "_sources", "_meta"}) {
        if (!sql.exec(QStringLiteral("DROP TABLE IF EXISTS kelvora_history%1")
                          .arg(QLatin1String(suffix))))
            return 1;
    }
    const qint64 start = 1709280000000; // 2024-03-01 08:00 UTC
    QVector<QPointF> samples;
    for (int s = 0; s < 3600; ++s)
        samples.append(QPointF(double(start + s * 1000), s == 1800 ? 99.0 : 40.0 + s / 360.0));
    if (!check(history.create() && history.append(QStringLiteral("east"), samples), agent))
        return 1;
    bool ok = false;
    const QVector<QPointF> points =
        history.read(QStringLiteral("east"), start, start + 3599 * 1000, 60, &ok);
    if (!check(ok, agent))
        return 1;
    double highest = 0;
    for (const QPointF &p : points)
        highest = qMax(highest, p.y());
    std::printf("trend: %d points for 3600 samples, highest %.1f\n", int(points.size()), highest);
    return 0;
}
