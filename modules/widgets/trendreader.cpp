#include "widgets/trendreader_p.h"

#include <QIODevice>
#include <QLocale>
#include <QMutexLocker>
#include <cmath>
#include <utility>

namespace kelvora::widgets {

namespace {

// Rows of an export written at a time, between checks that the widget still wants them.
constexpr int rowsPerWrite = 4096;

QByteArray csvRow(const QPointF &p)
{
    return QByteArray::number(qint64(p.x())) + ',' +
           QByteArray::number(p.y(), 'g', QLocale::FloatingPointShortest) + '\n';
}

} // namespace

TrendReader::TrendReader(QObject *receiver, ReadHandler onRead, ExportHandler onExport)
    : receiver(receiver), onRead(std::move(onRead)), onExport(std::move(onExport))
{
}

TrendReader::~TrendReader() = default;

void TrendReader::setSource(std::unique_ptr<MTrendSource> given)
{
    QMutexLocker lock(&mutex);
    nextSource = std::move(given);
    sourceGiven = true;
    wake.wakeAll();
}

void TrendReader::ask(const TrendRead &read)
{
    QMutexLocker lock(&mutex);
    pending = read;
    hasRead = true;
    wake.wakeAll();
}

void TrendReader::askExport(const TrendExport &job)
{
    QMutexLocker lock(&mutex);
    exports.push_back(job);
    wake.wakeAll();
}

bool TrendReader::finish(int waitMs)
{
    {
        QMutexLocker lock(&mutex);
        stopping = true;
        receiver = nullptr;
        exports.clear();
        hasRead = false;
        wake.wakeAll();
    }
    if (!isRunning() || wait(static_cast<unsigned long>(qMax(0, waitMs))))
        return true;
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    return false;
}

void TrendReader::run()
{
    for (;;) {
        TrendRead r;
        TrendExport job;
        switch (takeJob(r, job)) {
        case Job::None:
            source.reset();
            return;
        case Job::Source: {
            std::unique_ptr<MTrendSource> old;
            {
                QMutexLocker lock(&mutex);
                old = std::exchange(source, std::move(nextSource));
                sourceGiven = false;
            }
            old.reset();
            break;
        }
        case Job::Read:
            read(r);
            break;
        case Job::Export:
            exportCsv(job);
            break;
        }
    }
}

// Waits for a job: a new source first (so that reads asked after it use it), then a read,
// then the exports in the order asked. None once the thread is to stop.
TrendReader::Job TrendReader::takeJob(TrendRead &read, TrendExport &job)
{
    QMutexLocker lock(&mutex);
    while (!stopping && !sourceGiven && !hasRead && exports.empty())
        wake.wait(&mutex);
    if (stopping)
        return Job::None;
    if (sourceGiven)
        return Job::Source;
    if (hasRead) {
        read = pending;
        hasRead = false;
        return Job::Read;
    }
    job = exports.front();
    exports.pop_front();
    return Job::Export;
}

// Reads each tag in turn; given up, without an outcome, once a newer read is asked.
void TrendReader::read(const TrendRead &r)
{
    TrendReadResult result;
    result.generation = r.generation;
    result.curves = r.curves;
    result.ok = true;
    for (int i = 0; i < r.tags.size() && result.ok; ++i) {
        if (isStale(r.generation))
            return;
        QVector<QPointF> points;
        QString error;
        if (!source) {
            result.ok = false;
            result.error = QStringLiteral("%1: no source").arg(r.tags.at(i));
        } else if (!source->read(r.tags.at(i), r.from, r.to, r.columns, points, error)) {
            result.ok = false;
            result.error = QStringLiteral("%1: %2").arg(r.tags.at(i), error);
        }
        result.points.append(points);
    }
    if (isStale(r.generation))
        return;
    post([handler = onRead, result]() { handler(result); });
}

void TrendReader::exportCsv(const TrendExport &job)
{
    QVector<QPointF> points;
    QString error;
    bool ok = false;
    if (!source)
        error = QStringLiteral("no source");
    else if (source->read(job.tag, job.from, job.to, job.columns, points, error))
        ok = writeCsv(job, points, error);
    if (isStopping())
        return;
    const QString text = ok ? QString() : QStringLiteral("export of %1: %2").arg(job.tag, error);
    post([handler = onExport, ok, text]() { handler(ok, text); });
}

// The header and the rows, a few thousand at a time; stops, without an error, once the widget
// lets the thread go, as the device may go with it.
bool TrendReader::writeCsv(const TrendExport &job, const QVector<QPointF> &points, QString &error)
{
    QByteArray chunk("time,value\n");
    for (int i = 0; i <= points.size(); ++i) {
        if (i < points.size() && std::isfinite(points.at(i).x()) && std::isfinite(points.at(i).y()))
            chunk += csvRow(points.at(i));
        if (i < points.size() && (i + 1) % rowsPerWrite != 0)
            continue;
        if (isStopping())
            return false;
        if (job.device->write(chunk) != chunk.size()) {
            error = QStringLiteral("cannot write: %1").arg(job.device->errorString());
            return false;
        }
        chunk.clear();
    }
    return true;
}

bool TrendReader::isStale(quint64 generation)
{
    QMutexLocker lock(&mutex);
    return stopping || (hasRead && pending.generation != generation);
}

bool TrendReader::isStopping()
{
    QMutexLocker lock(&mutex);
    return stopping;
}

// Hands an outcome to the receiver's thread, unless the widget has let the thread go: the
// receiver then no longer exists, and events posted to it before are dropped with it.
void TrendReader::post(std::function<void()> outcome)
{
    QMutexLocker lock(&mutex);
    if (receiver)
        QMetaObject::invokeMethod(receiver, std::move(outcome), Qt::QueuedConnection);
}

} // namespace kelvora::widgets
