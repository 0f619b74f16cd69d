// The SQL reads of kelvora-tool, through the SQL module.
#include "sqlsource.h"

#include "widgets/mtrendcurve.h"
#include "widgets/mtrendgroup.h"

#include "curve/mbasecurvepoint.h"
#include "datamodel/mdataset.h"

#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

namespace {

// Connects `agent` as one that only reads: an SQLite file must exist already and is opened
// read-only, a PostgreSQL session runs read-only transactions.
bool connect(MSqlDataAgent &agent, const QString &connection, QString &error)
{
    agent.setReadOnly(true);
    if (agent.Connect(connection))
        return true;
    error = agent.errorString();
    return false;
}

} // namespace

bool readSqlRows(const QString &connection, const QString &query, MDataSet &record,
                 const std::function<void(int row)> &onRow, QString &error)
{
    MSqlDataAgent agent;
    if (!connect(agent, connection, error))
        return false;
    const bool read = agent.readRows(query, record, [&onRow](int row) {
        onRow(row);
        return true;
    });
    if (read)
        return true;
    error = agent.errorString();
    return false;
}

bool readHistoryCurves(const QString &connection, const QDateTime &from, const QDateTime &to,
                       int columns, MTrendGroup &group, QString &error)
{
    MSqlDataAgent agent;
    if (!connect(agent, connection, error))
        return false;
    const MSqlHistory history(agent);
    const qint64 fromMs = from.toMSecsSinceEpoch();
    QVector<MTrendCurve *> curves;
    QStringList tags;
    for (int i = 0; i < group.CurveNum(); ++i) {
        if (MTrendCurve *curve = group.trendCurveAt(i)) {
            curves.append(curve);
            tags.append(curve->name);
        }
    }
    // One transaction for all the curves, so that they show the database at one moment.
    bool ok = false;
    const QVector<QVector<QPointF>> histories =
        history.read(tags, fromMs, to.toMSecsSinceEpoch(), columns, &ok);
    if (!ok) {
        error = agent.errorString();
        return false;
    }
    for (int c = 0; c < curves.size(); ++c) {
        MTrendCurve *curve = curves.at(c);
        curve->ClearAllValue();
        for (const QPointF &p : histories.at(c)) {
            auto *point = new MBaseCurvePoint;
            point->x = (p.x() - double(fromMs)) / 1000.0;
            point->y = p.y();
            curve->AddValue(point);
        }
    }
    group.timeAxis().minTime = from;
    group.timeAxis().maxTime = to;
    return true;
}
