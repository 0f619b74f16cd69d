// The SQL reads of kelvora-tool, through the SQL module.
#include "sqlsource.h"

#include "widgets/mtrendcurve.h"
#include "widgets/mtrendgroup.h"

#include "curve/mbasecurvepoint.h"
#include "datamodel/mdataset.h"

#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

#include <QFileInfo>

namespace {

// Connects `agent`; an SQLite file must exist already, since the tool only reads.
bool connect(MSqlDataAgent &agent, const QString &connection, QString &error)
{
    // A text beginning with "postgres" is a server and ":memory:" is SQLite's database in memory;
    // anything else is taken as a path. The check comes before Connect because SQLite can create a
    // missing file when it opens one. A directory is refused as well.
    const bool isFile = !connection.startsWith(QLatin1String("postgres")) &&
                        connection != QLatin1String(":memory:");
    if (isFile && !QFileInfo(connection).isFile()) {
        error = QStringLiteral("no SQLite database file '%1'").arg(connection);
        return false;
    }
    if (agent.Connect(connection))
        return true;
    error = agent.errorText();
    return false;
}

} // namespace

bool readSqlRows(const QString &connection, const QString &query, MDataSet &rows, QString &error)
{
    MSqlDataAgent agent;
    if (!connect(agent, connection, error))
        return false;
    if (agent.QueryData(query, rows))
        return true;
    error = agent.errorText();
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
    for (int i = 0; i < group.CurveNum(); ++i) {
        MTrendCurve *curve = group.TrendCurveAt(i);
        // An empty slot is skipped, not treated as an error.
        if (!curve)
            continue;
        bool ok = false;
        const QVector<QPointF> points =
            history.read(curve->name, fromMs, to.toMSecsSinceEpoch(), columns, &ok);
        if (!ok) {
            error = QStringLiteral("curve '%1': %2").arg(curve->name, agent.errorText());
            return false;
        }
        // The old points go only once the new ones have been read. If a later curve fails, the
        // earlier ones are already replaced and the time axis is unchanged, so the group should
        // not be drawn after false.
        curve->ClearAllValue();
        for (const QPointF &p : points) {
            auto *point = new MBaseCurvePoint;
            // Milliseconds since the epoch become seconds from `from`: a sample 1500 ms after it
            // gets x = 1.5.
            point->x = (p.x() - double(fromMs)) / 1000.0;
            point->y = p.y();
            curve->AddValue(point);
        }
    }
    // The axis must begin at `from`, since every x above is counted from there.
    group.timeAxis.minTime = from;
    group.timeAxis.maxTime = to;
    return true;
}
