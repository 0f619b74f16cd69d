/*
 * Answers trend reads from points held in a state object shared with the test. A read notes its
 * call and request, waits out the delay, then either fails or filters the tag's points to the
 * range and thins them by column. Counters and flags are atomic, while the last request has
 * several fields and so goes through a mutex.
 */
#include "support/memorytrendsource.h"

#include <QMutexLocker>
#include <QThread>

MemoryTrendState::Request MemoryTrendState::last() const
{
    QMutexLocker lock(&mutex);
    return lastRequest;
}

void MemoryTrendState::setLast(const Request &r)
{
    QMutexLocker lock(&mutex);
    lastRequest = r;
}

MemoryTrendSource::MemoryTrendSource(std::shared_ptr<MemoryTrendState> state)
    : state(std::move(state))
{
}

MemoryTrendSource::~MemoryTrendSource()
{
    state->destroyed = true;
}

bool MemoryTrendSource::read(const QString &tag, qint64 fromMs, qint64 toMs, int columns,
                             QVector<QPointF> &points, QString &error)
{
    state->inRead = true;
    ++state->calls;
    // Stored before the sleep, so that another thread can see the request while this read is still
    // waiting.
    state->setLast({tag, fromMs, toMs, columns});
    if (state->delayMs > 0)
        QThread::msleep(unsigned(state->delayMs.load()));
    state->inRead = false;
    if (state->failing) {
        error = QStringLiteral("the store is gone");
        return false;
    }
    QVector<QPointF> inRange;
    for (const QPointF &p : state->points.value(tag)) {
        if (p.x() >= double(fromMs) && p.x() <= double(toMs))
            inRange.append(p);
    }
    if (columns == 0) {
        points = inRange;
        return true;
    }
    // Per column its lowest and highest point, the earliest at a tie.
    const double width = double(toMs - fromMs + 1);
    for (int i = 0; i < inRange.size();) {
        // The width counts toMs itself: for 0 to 99 in 10 columns, x = 99 gives 99 * 10 / 100,
        // column 9; a width of 99 would give column 10, one too many.
        const qint64 column = qint64((inRange.at(i).x() - double(fromMs)) * columns / width);
        int low = i;
        int high = i;
        int j = i;
        for (; j < inRange.size() &&
               qint64((inRange.at(j).x() - double(fromMs)) * columns / width) == column;
             ++j) {
            if (inRange.at(j).y() < inRange.at(low).y())
                low = j;
            if (inRange.at(j).y() > inRange.at(high).y())
                high = j;
        }
        // The smaller index goes first, which keeps the output in time order whether the low or
        // the high came earlier.
        points.append(inRange.at(qMin(low, high)));
        if (low != high)
            points.append(inRange.at(qMax(low, high)));
        i = j;
    }
    return true;
}
