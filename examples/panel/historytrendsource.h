#ifndef KELVORA_EXAMPLES_HISTORYTRENDSOURCE_H
#define KELVORA_EXAMPLES_HISTORYTRENDSOURCE_H

// The trend's history straight from the plant's history tables: each curve's tag is read
// through a history reader of its own connection, made on the trend's reader thread at the
// first read, so that the GUI thread never waits for the database.

#include <history/mhistoryreader.h>
#include <widgets/mtrendsource.h>

class HistoryTrendSource : public MTrendSource
{
public:
    // A source of the history table `table` in the database `connection` names (the SQL
    // agent's connection text); connects nothing yet.
    explicit HistoryTrendSource(const QString &connection,
                                const QString &table = QStringLiteral("kelvora_history"));

    bool read(const QString &tag, qint64 fromMs, qint64 toMs, int columns, QVector<QPointF> &points,
              QString &error) override;

private:
    MHistoryReader reader;
};

#endif
