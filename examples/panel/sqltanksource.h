#ifndef KELVORA_EXAMPLES_SQLTANKSOURCE_H
#define KELVORA_EXAMPLES_SQLTANKSOURCE_H

// The plant in a database: the tank records are the rows of a table (columns Name, Level and
// Pressure, as many rows as tanks), read again at each reading; the levels' history is the
// SQL agent's history table, one tag a tank, named as the tank. Level is in %, Pressure in bar:
// columns whose alias is empty or their name are shown as "Level (%)" and "Pressure (bar)".
// Where the history module is built, the trend reads the history table itself as it is zoomed
// and panned (HistoryTrendSource).

#include "plantsource.h"

#include <sql/msqldataagent.h>

#include <QTimer>

class SqlTankSource : public PlantSource
{
    Q_OBJECT

public:
    explicit SqlTankSource(QObject *parent = nullptr);

    // Connects to `connection` (the SQL agent's connection text) as an agent that only reads
    // and reads `table` (a table name or one SELECT); false, with `error` saying why, when
    // that fails (a missing SQLite file, a statement that would write) or the table has no
    // Name or Level column.
    bool open(const QString &connection, const QString &table, QString &error);
    // A tank's curve is empty when the database keeps no history of it; a failed read is
    // reported through failed().
    QVector<QVector<QPointF>> history(int seconds) override;
    void start(int intervalMs) override;
    std::unique_ptr<MTrendSource> trendSource() const override;

private:
    void step();
    QVector<double> levels();

    MSqlDataAgent agent;
    QString connection;
    QTimer timer;
    int nameField = -1;
    int levelField = -1;
};

#endif
