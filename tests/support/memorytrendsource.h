#ifndef KELVORA_TESTS_MEMORYTRENDSOURCE_H
#define KELVORA_TESTS_MEMORYTRENDSOURCE_H

// A trend source over points the test writes: it counts its calls, remembers the last range
// asked, can be slowed down and made to fail. The state is shared with the test, which keeps
// it while the widget owns the source.

#include "widgets/mtrendsource.h"

#include <QHash>
#include <QMutex>
#include <atomic>
#include <memory>

struct MemoryTrendState
{
    struct Request
    {
        QString tag;
        qint64 from = 0;
        qint64 to = 0;
        int columns = -1;
    };

    // Fixed before the widget reads.
    QHash<QString, QVector<QPointF>> points; // by tag, in time order

    std::atomic<int> calls{0};
    std::atomic<int> delayMs{0}; // each read takes at least this long
    std::atomic<bool> failing{false};
    std::atomic<bool> inRead{false};
    std::atomic<bool> destroyed{false};

    Request last() const;
    void setLast(const Request &r);

private:
    mutable QMutex mutex;
    Request lastRequest;
};

class MemoryTrendSource : public MTrendSource
{
public:
    explicit MemoryTrendSource(std::shared_ptr<MemoryTrendState> state);
    ~MemoryTrendSource() override;

    // Every point of the range with 0 columns; else per column of
    // floor((t - from) * columns / (to - from + 1)) its lowest and highest point at their own
    // times (one when they are the same point), in time order.
    bool read(const QString &tag, qint64 fromMs, qint64 toMs, int columns, QVector<QPointF> &points,
              QString &error) override;

private:
    std::shared_ptr<MemoryTrendState> state;
};

#endif
