// Hosts killed with SIGKILL (historyhost): while the spool holds what the stopped server did
// not take, and in the middle of a flush of many small batches. After a restart every sample
// the host was told was kept arrives, each (tag, time) once.
#include "forwardfixture.h"

#include <history/mhistory.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr qint64 start = 1700000000000;

// The host, its password through the environment, never on its command line.
void startHost(QProcess &host, const QString &connection, const QStringList &arguments)
{
    QString withoutPassword = connection;
    withoutPassword.replace(QRegularExpression(QStringLiteral("^postgresql://kelvora:[^@]*@")),
                            QStringLiteral("postgresql://kelvora@"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QRegularExpressionMatch password =
        QRegularExpression(QStringLiteral("^postgresql://kelvora:([^@]*)@")).match(connection);
    if (password.hasMatch())
        environment.insert(QStringLiteral("PGPASSWORD"), password.captured(1));
    host.setProcessEnvironment(environment);
    host.start(QStringLiteral(KELVORA_HISTORYHOST), QStringList{withoutPassword} + arguments);
}

// Reads the host's lines until `lines` of them start with `prefix` or it ends.
QByteArray readUntil(QProcess &host, const QByteArray &prefix, int lines)
{
    QByteArray output;
    while (host.state() == QProcess::Running && output.count(prefix) < lines) {
        if (!host.waitForReadyRead(5000))
            break;
        output += host.readAllStandardOutput();
    }
    return output;
}

// The samples of the whole lines "appended I" of `output`.
QVector<MHistorySample> told(const QByteArray &output)
{
    QVector<MHistorySample> samples;
    QList<QByteArray> lines = output.split('\n');
    lines.removeLast();
    for (const QByteArray &line : qAsConst(lines)) {
        if (!line.startsWith("appended "))
            continue;
        const int i = line.mid(9).toInt();
        samples += secondSamples(start + 1000 * qint64(i), 1, i);
    }
    return samples;
}

} // namespace

// The server is down; the host appends sample after sample to the spool and is killed with
// SIGKILL. The server starts, a new host opens the spool: every sample the killed host was
// told was kept arrives once, and at most the one it was appending when killed besides.
TEST(HistoryCrash, HostKilledWhileTheSpoolHoldsSamples)
{
    const SpareCluster cluster(3);
    ASSERT_TRUE(cluster.error().isEmpty()) << qPrintable(cluster.error());
    const PgCluster &spare = cluster.cluster();
    ForwardStore store(spare);
    ASSERT_TRUE(spare.control(QStringLiteral("stop")));

    QProcess host;
    startHost(host, store.connection(),
              {store.spoolPath(), QStringLiteral("spool"), QStringLiteral("5000")});
    ASSERT_TRUE(host.waitForStarted(5000));
    QByteArray output = readUntil(host, "appended", 200);
    ::kill(pid_t(host.processId()), SIGKILL);
    ASSERT_TRUE(host.waitForFinished(5000));
    EXPECT_EQ(host.exitStatus(), QProcess::CrashExit);
    output += host.readAllStandardOutput();
    ASSERT_FALSE(output.contains("done"))
        << "the host finished before it was killed: " << host.readAllStandardError().constData();
    const QVector<MHistorySample> kept = told(output);
    ASSERT_GE(kept.size(), 200);

    ASSERT_TRUE(spare.control(QStringLiteral("start"))) << "cannot restart the cluster";
    MHistory history;
    setUpForTest(history, store);
    ASSERT_TRUE(history.open(store.connection())) << qPrintable(history.errorString());
    EXPECT_GE(history.status().queuedPoints(), kept.size());
    ASSERT_TRUE(history.flushNow(4000)) << qPrintable(history.errorString());
    QVector<MHistorySample> rows;
    QString error;
    ASSERT_TRUE(store.rows(QStringLiteral("level"), &rows, &error)) << qPrintable(error);
    const QVector<MHistorySample> arrived = rows.mid(0, kept.size());
    EXPECT_EQ(exactlyOnce(kept, arrived), QString());
    ASSERT_LE(rows.size(), kept.size() + 1);
    if (rows.size() > kept.size()) {
        EXPECT_EQ(rows.last().time, start + 1000 * qint64(kept.size()));
    }
}

namespace {

class CrashBackends : public testing::TestWithParam<Backend>
{
};

} // namespace

// 600 batches of one sample wait in the spool; the host that forwards them kills itself
// right after the first write of them reached the store, while its flusher goes on. A new
// host forwards the rest: each sample once.
TEST_P(CrashBackends, FlushInterruptedHalfwayStoresEachSampleOnce)
{
    ForwardStore store(GetParam());
    ASSERT_TRUE(store.error().isEmpty()) << qPrintable(store.error());
    constexpr int count = 600;
    QProcess host;
    startHost(host, store.unreachable(),
              {store.spoolPath(), QStringLiteral("spool"), QString::number(count)});
    ASSERT_TRUE(host.waitForFinished(5000));
    ASSERT_EQ(host.exitCode(), 0) << host.readAllStandardError().constData();
    const QVector<MHistorySample> samples = told(host.readAllStandardOutput());
    ASSERT_EQ(samples.size(), count);

    startHost(host, store.connection(),
              {store.spoolPath(), QStringLiteral("flush"), QStringLiteral("1")});
    ASSERT_TRUE(host.waitForFinished(5000));
    EXPECT_EQ(host.exitStatus(), QProcess::CrashExit) << host.readAllStandardError().constData();
    EXPECT_EQ(host.readAllStandardOutput().left(8), QByteArray("flushed "));
    QVector<MHistorySample> rows;
    QString error;
    ASSERT_TRUE(store.rows(QStringLiteral("level"), &rows, &error)) << qPrintable(error);
    EXPECT_GT(rows.size(), 0);
    EXPECT_LT(rows.size(), count) << "the flush was not interrupted";

    MHistory history;
    setUpForTest(history, store);
    ASSERT_TRUE(history.open(store.connection())) << qPrintable(history.errorString());
    ASSERT_TRUE(history.flushNow(4000)) << qPrintable(history.errorString());
    ASSERT_TRUE(store.rows(QStringLiteral("level"), &rows, &error)) << qPrintable(error);
    EXPECT_EQ(exactlyOnce(samples, rows), QString());
}

INSTANTIATE_TEST_SUITE_P(Backends, CrashBackends,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend> &info) {
                             return std::string(backendName(info.param));
                         });

// The host program given no mode, and run to its end: exit codes and output as it says.
TEST(HistoryCrash, HostProgramRunToItsEnd)
{
    ForwardStore store(Backend::SQLite);
    QProcess host;
    host.start(QStringLiteral(KELVORA_HISTORYHOST), {store.connection(), store.spoolPath()});
    ASSERT_TRUE(host.waitForFinished(5000));
    EXPECT_EQ(host.exitCode(), 1);
    EXPECT_EQ(host.readAllStandardError(),
              QByteArray("historyhost: usage: historyhost STORE SPOOL spool COUNT|flush KILL\n"));
    host.start(QStringLiteral(KELVORA_HISTORYHOST), {store.connection(), store.spoolPath(),
                                                     QStringLiteral("spool"), QStringLiteral("2")});
    ASSERT_TRUE(host.waitForFinished(5000));
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().constData();
    EXPECT_EQ(host.readAllStandardOutput(), QByteArray("appended 0\nappended 1\ndone\n"));
}
