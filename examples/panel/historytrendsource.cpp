/*
 * Answers the trend's history requests by handing each one, arguments unchanged, to one history
 * reader built from connection and table.
 */
#include "historytrendsource.h"

HistoryTrendSource::HistoryTrendSource(const QString &connection, const QString &table)
    : reader(connection, table)
{
}

bool HistoryTrendSource::read(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                              QVector<QPointF> &points, QString &error)
{
    return reader.read(tag, fromMs, toMs, columns, points, error);
}
