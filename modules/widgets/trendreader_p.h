#ifndef KELVORA_WIDGETS_TRENDREADER_P_H
#define KELVORA_WIDGETS_TRENDREADER_P_H

// The reader thread of MTrendWidget: reads the history of the shown range, and exports it,
// through the widget's MTrendSource, away from the GUI thread. Not part of the public
// interface.

#include "widgets/mtrendsource.h"

#include <QMutex>
#include <QPointF>
#include <QStringList>
#include <QThread>
#include <QVector>
#include <QWaitCondition>
#include <deque>
#include <functional>
#include <memory>

class QIODevice;

namespace kelvora::widgets {

// A read of the shown range: the tag of each curve that has one, over [from, to].
struct TrendRead
{
    quint64 generation = 0; // which request of the widget it is, counted up
    qint64 from = 0;
    qint64 to = 0;
    int columns = 0;
    QVector<int> curves;
    QStringList tags; // by the index in `curves`
};

// What a read gave: the points of each curve of the request, or the error of the first tag
// that failed.
struct TrendReadResult
{
    quint64 generation = 0;
    bool ok = false;
    QString error;
    QVector<int> curves;
    QVector<QVector<QPointF>> points; // by the index in `curves`
};

// An export of one tag's history to a device, as CSV.
struct TrendExport
{
    QString tag;
    qint64 from = 0;
    qint64 to = 0;
    int columns = 0;
    QIODevice *device = nullptr;
};

// The thread and what it is asked to do. The GUI thread asks (setSource(), ask(),
// askExport()) and gets the outcomes through the handlers, which run on the thread of the
// receiver given to the constructor; the source is used and destroyed on the reader thread
// only. Of reads asked while one runs only the newest is made; a read is given up between
// tags once a newer one is asked.
class TrendReader : public QThread
{
public:
    using ReadHandler = std::function<void(const TrendReadResult &)>;
    using ExportHandler = std::function<void(bool ok, const QString &error)>;

    TrendReader(QObject *receiver, ReadHandler onRead, ExportHandler onExport);
    ~TrendReader() override;

    void setSource(std::unique_ptr<MTrendSource> source);
    void ask(const TrendRead &read);
    void askExport(const TrendExport &job);
    // Stops after the job that runs, dropping those asked and every outcome not yet handed
    // over; waits up to `waitMs` for that. Returns whether the thread ended: when it did not,
    // it deletes itself once it has.
    bool finish(int waitMs);

protected:
    void run() override;

private:
    enum class Job
    {
        None,
        Source,
        Read,
        Export
    };
    Job takeJob(TrendRead &read, TrendExport &job);
    void read(const TrendRead &read);
    void exportCsv(const TrendExport &job);
    bool writeCsv(const TrendExport &job, const QVector<QPointF> &points, QString &error);
    bool isStale(quint64 generation);
    bool isStopping();
    void post(std::function<void()> outcome);

    QMutex mutex;
    QWaitCondition wake;
    QObject *receiver; // null once the widget lets the thread go
    ReadHandler onRead;
    ExportHandler onExport;
    std::unique_ptr<MTrendSource> source;     // used on the reader thread only
    std::unique_ptr<MTrendSource> nextSource; // handed over, taken by the reader thread
    bool sourceGiven = false;
    bool hasRead = false;
    TrendRead pending;
    std::deque<TrendExport> exports;
    bool stopping = false;
};

} // namespace kelvora::widgets

#endif
