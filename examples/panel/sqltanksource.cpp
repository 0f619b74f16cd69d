/*
 * Polls a database table into the shared data set. open() has to come first: it connects, fills
 * the set and finds the name and level columns the other methods index by. start() then runs
 * step() on a timer, which refreshes the set and announces its levels. history() reads past curves
 * through the same agent, while trendSource() passes on only the saved connection text.
 */
#include "sqltanksource.h"

#include <sql/msqlhistory.h>
#ifdef KELVORA_PANEL_HISTORY
#include "historytrendsource.h"
#endif
#include <widgets/mtrendsource.h>

#include "datamodel/mdatafieldtype.h"

#include <QDateTime>
#include <QStringList>
#include <utility>

namespace {

// Points a history read asks for: about the trend's width in pixels.
constexpr int historyColumns = 1000;

} // namespace

SqlTankSource::SqlTankSource(QObject *parent) : PlantSource(parent)
{
    connect(&timer, &QTimer::timeout, this, &SqlTankSource::step);
}

bool SqlTankSource::open(const QString &connection, const QString &table, QString &error)
{
    // The panel only shows the plant: the database is never written, nor made when missing.
    agent.setReadOnly(true);
    // QueryData runs only once Connect has succeeded, so the error text is that of the step that
    // failed.
    if (!agent.Connect(connection) || !agent.QueryData(table, set)) {
        error = agent.errorString();
        return false;
    }
    this->connection = connection;
    nameField = set.DataType().FieldIndex(QStringLiteral("Name"));
    levelField = set.DataType().FieldIndex(QStringLiteral("Level"));
    // A negative index means the column is absent. Pressure is not checked, since nothing here
    // reads it by index.
    if (nameField < 0 || levelField < 0) {
        error = QStringLiteral("the table '%1' has no Name or no Level column").arg(table);
        return false;
    }
    // The units, for the table's headers and the alarm list's values, where the database
    // gives none.
    const std::pair<const char *, const char *> units[] = {{"Level", "Level (%)"},
                                                           {"Pressure", "Pressure (bar)"}};
    for (const auto &u : units) {
        MDataFieldType *field = set.DataType().GetField(QLatin1String(u.first));
        // An alias that differs from the column's name came from the database and is kept.
        if (field && (field->alias.isEmpty() || field->alias == field->name))
            field->alias = QLatin1String(u.second);
    }
    return true;
}

QVector<QVector<QPointF>> SqlTankSource::history(int seconds)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QStringList tags;
    tags.reserve(set.DataNum());
    for (int i = 0; i < set.DataNum(); ++i)
        tags.append(set.GetFieldValueByIndex(nameField, i).value.toString());
    bool ok = false;
    // The cast makes the product 64-bit: 1000 * 2147484 seconds would already overflow a 32-bit
    // int.
    QVector<QVector<QPointF>> curves =
        MSqlHistory(agent).read(tags, now - 1000 * qint64(seconds), now, historyColumns, &ok);
    if (!ok) {
        emit failed(agent.errorString());
        // One empty curve a tank keeps the result lined up with the records after a failure.
        curves = QVector<QVector<QPointF>>(set.DataNum());
    }
    return curves;
}

std::unique_ptr<MTrendSource> SqlTankSource::trendSource() const
{
#ifdef KELVORA_PANEL_HISTORY
    return std::make_unique<HistoryTrendSource>(connection);
#else
    return nullptr;
#endif
}

void SqlTankSource::start(int intervalMs)
{
    timer.start(intervalMs);
}

void SqlTankSource::step()
{
    // A failed read is neither counted nor announced; the timer keeps running, so the next timeout
    // tries again.
    if (!agent.RegetData(set)) {
        emit failed(agent.errorString());
        return;
    }
    announce(double(QDateTime::currentMSecsSinceEpoch()), levels());
}

QVector<double> SqlTankSource::levels()
{
    QVector<double> values;
    for (int i = 0; i < set.DataNum(); ++i)
        values.append(set.GetFieldValueByIndex(levelField, i).value.toDouble());
    return values;
}
