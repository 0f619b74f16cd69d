// A host of the installed SQL module: makes a table in an SQLite database in memory and reads
// its schema through the agent.
#include <datamodel/mdatatype.h>
#include <sql/msqldataagent.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MSqlDataAgent agent;
    if (!agent.Connect(QStringLiteral(":memory:")))
        return 1;
    QSqlQuery(agent.database())
        .exec(
            QStringLiteral("CREATE TABLE tanks (id INTEGER PRIMARY KEY, level DOUBLE PRECISION)"));
    MDataType type;
    if (!agent.QueryMeta(QStringLiteral("tanks"), type, {}))
        return 1;
    std::printf("sql: %d fields\n", type.FieldNum());
    return 0;
}
