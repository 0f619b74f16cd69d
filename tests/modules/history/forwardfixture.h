#ifndef KELVORA_TESTS_HISTORY_FORWARDFIXTURE_H
#define KELVORA_TESTS_HISTORY_FORWARDFIXTURE_H

#include "support/sqlbackends.h"

#include <history/mhistory.h>
#include <sql/mhistorysample.h>

#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <memory>

// The store of a store-and-forward test and the folder of its spool: an SQLite file, or a
// database of its own on the tests' PostgreSQL cluster (or on a spare cluster the test
// stops and starts).
class ForwardStore
{
public:
    explicit ForwardStore(Backend backend);
    // A database on a spare cluster (SpareCluster) of the test.
    explicit ForwardStore(const PgCluster &spare);

    // Empty when the store is ready; otherwise why not.
    QString error() const { return problem; }
    Backend backend() const { return kind; }
    // The store's connection text (the PostgreSQL password included).
    QString connection() const { return text; }
    // A text of a store of the same kind that does not answer: an SQLite file in a folder
    // that is not there (until makeReachable()), a PostgreSQL socket folder that is not there.
    QString unreachable() const;
    // SQLite: makes the folder of unreachable(), which then answers; false elsewhere.
    bool makeReachable() const;
    // SQLite: moves the folder of unreachable() away again.
    bool makeUnreachable() const;
    QString spoolPath() const;
    QString folder() const { return dir.path(); }

    // The rows of the history table of `tag` in `connection` (connection() by default), by
    // time; false with `error`.
    bool rows(const QString &tag, QVector<MHistorySample> *rows, QString *error,
              const QString &connection = QString()) const;
    // The stored tail of `tag`.
    bool tail(const QString &tag, MHistorySample *tail, bool *found, QString *error,
              const QString &connection = QString()) const;

private:
    Backend kind;
    QTemporaryDir dir;
    std::unique_ptr<TestDatabase> database;
    QString text;
    QString problem;
};

// Samples of `count` at one second apart from `first`, values `first value` + index.
QVector<MHistorySample> secondSamples(qint64 first, int count, double firstValue = 0.0);

// A history as the tests use it: short bounds and intervals, spool in `store`'s folder.
void setUpForTest(MHistory &history, const ForwardStore &store);

// The message when some of `expected` are not each exactly once among `stored` (by time and
// value); empty when they are, and nothing else is stored.
QString exactlyOnce(const QVector<MHistorySample> &expected, const QVector<MHistorySample> &stored);

#endif
