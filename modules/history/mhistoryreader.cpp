/*
 * Reads a tag's history through an MSqlHistory on top of a read-only MSqlDataAgent, both kept for
 * later calls once a connect has succeeded. Either read method empties the output, makes sure of
 * the connection, then queries; on failure the output is empty and the error text is set.
 */
#include "history/mhistoryreader.h"

#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

namespace kelvora::history {

// The private part of MHistoryReader.
struct ReaderPrivate
{
    ReaderPrivate(const QString &connection, const QString &table)
        : connection(connection), table(table)
    {
    }

    // Connects on the calling thread at the first read; false with `error`.
    bool ensureConnected(QString &error);

    QString connection;
    QString table;
    std::unique_ptr<MSqlDataAgent> agent;
    // Built on *agent, so declared after it: members are destroyed in reverse order.
    std::unique_ptr<MSqlHistory> history;
};

bool ReaderPrivate::ensureConnected(QString &error)
{
    // Set last, so a non-null history implies a connected agent; after a failed connect both stay
    // null and the next read tries again.
    if (history)
        return true;
    auto reader = std::make_unique<MSqlDataAgent>();
    reader->setReadOnly(true);
    if (!reader->Connect(connection)) {
        error = reader->errorString();
        return false;
    }
    agent = std::move(reader);
    history = std::make_unique<MSqlHistory>(*agent, table);
    return true;
}

} // namespace kelvora::history

MHistoryReader::MHistoryReader(const QString &connection, const QString &table)
    : d(std::make_unique<kelvora::history::ReaderPrivate>(connection, table))
{
}

MHistoryReader::~MHistoryReader()
{
    d->history.reset();
    d->agent.reset();
}

bool MHistoryReader::read(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                          QVector<QPointF> &points, QString &error)
{
    points.clear();
    if (!d->ensureConnected(error))
        return false;
    // A negative count takes the same path as 0 and reads the stored points.
    if (columns > 0) {
        bool ok = false;
        points = d->history->read(tag, fromMs, toMs, columns, &ok);
        if (!ok) {
            points.clear();
            error = d->agent->errorString();
        }
        return ok;
    }
    bool tooMany = false;
    const bool ok = d->history->readPoints(tag, fromMs, toMs, [&](const MHistorySample &point) {
        // Checked before appending, so exactly maxPoints points still succeed and the next one
        // sets tooMany, which fails the read whatever readPoints returns.
        if (points.size() >= maxPoints) {
            tooMany = true;
            return false;
        }
        // A double holds whole milliseconds exactly up to 2^53, so present-day times lose nothing.
        points.append(QPointF(double(point.time), point.value));
        return true;
    });
    if (ok && !tooMany)
        return true;
    // Drops the points gathered before the stop or failure, so no caller sees a partial range.
    points.clear();
    error = tooMany ? QStringLiteral("tag \"%1\": more than %2 points from %3 to %4")
                          .arg(tag)
                          .arg(maxPoints)
                          .arg(fromMs)
                          .arg(toMs)
                    : d->agent->errorString();
    return false;
}

bool MHistoryReader::readExtremes(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                                  QVector<MHistorySample> &points, QString &error)
{
    points.clear();
    if (!d->ensureConnected(error))
        return false;
    bool ok = false;
    points = d->history->readExtremes(tag, fromMs, toMs, columns, &ok);
    if (!ok) {
        points.clear();
        error = d->agent->errorString();
    }
    return ok;
}
