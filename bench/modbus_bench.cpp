// Polling 1000 holding registers through the Modbus agent against a QModbusTcpServer in the
// same process, against a bare QModbusTcpClient sending the same requests and reading nothing
// out of the replies. The CPU time of a poll covers both the client and the server side, so it
// overstates the agent's cost; `core_percent_at_10Hz` is that time for ten polls a second.
// AgentAt10Hz polls on the agent's own 100 ms timer for three seconds and reports the share
// of one core the whole process used, measured by the kernel.
// FirstResultOf100000Tags is what a host does before its first result from a large map (the
// first line of kelvora-tool watch, without the network and the decision): an agent made for
// 100,000 tags, then QueryData and Status for 5000 of them, against a bare baseline that builds
// a QHash of the same names and looks the 5000 up, the two taken in turns; the counter `ratio`
// is the time of the first over that of the second.
#include "modbus/mmodbusagent.h"

#include "datamodel/mdataset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QModbusTcpClient>
#include <QModbusTcpServer>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <sys/resource.h>

namespace {

constexpr int registers = 1000;

// The in-process server, listening on a free port, its registers counting up.
class Server
{
public:
    Server()
    {
        QModbusDataUnitMap map;
        map.insert(QModbusDataUnit::HoldingRegisters,
                   QModbusDataUnit(QModbusDataUnit::HoldingRegisters, 0, registers));
        server.setMap(map);
        server.setServerAddress(1);
        for (int attempt = 0; attempt < 5 && !listening; ++attempt) {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
            probe.close();
            server.setConnectionParameter(QModbusDevice::NetworkAddressParameter,
                                          QStringLiteral("127.0.0.1"));
            server.setConnectionParameter(QModbusDevice::NetworkPortParameter, port);
            listening = server.connectDevice();
        }
        for (int i = 0; i < registers; ++i)
            server.setData(QModbusDataUnit::HoldingRegisters, quint16(i), quint16(i));
    }

    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port); }

    bool listening = false;

private:
    QModbusTcpServer server;
    quint16 port = 0;
};

MModbusMap registerMap()
{
    MModbusMap map;
    for (int i = 0; i < registers; ++i) {
        MModbusTag t;
        t.setName(QStringLiteral("R%1").arg(i));
        t.setAddress(i);
        t.setScale(0.1);
        map.appendTag(t);
    }
    return map;
}

// Runs the event loop until `signal` of `sender` fires.
template <typename Sender, typename Signal> void waitFor(const Sender *sender, Signal signal)
{
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    loop.exec();
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The share of one core, in percent, that ten of the loop's iterations a second cost.
class Share
{
public:
    explicit Share(benchmark::State &state) : state(state), start(threadCpuSeconds()) {}
    ~Share()
    {
        const double perIteration =
            (threadCpuSeconds() - start) /
            double(std::max<benchmark::IterationCount>(1, state.iterations()));
        state.counters["core_percent_at_10Hz"] = perIteration * 10.0 * 100.0;
    }

private:
    benchmark::State &state;
    double start;
};

void BareClientPoll(benchmark::State &state)
{
    Server server;
    QModbusTcpClient client;
    client.setConnectionParameter(QModbusDevice::NetworkAddressParameter,
                                  QStringLiteral("127.0.0.1"));
    client.setConnectionParameter(QModbusDevice::NetworkPortParameter,
                                  server.address().section(QLatin1Char(':'), 1).toInt());
    client.connectDevice();
    while (client.state() != QModbusDevice::ConnectedState)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const Share share(state);
    for (auto _ : state) {
        int pending = 0;
        QEventLoop loop;
        for (int start = 0; start < registers; start += 125) {
            QModbusReply *reply = client.sendReadRequest(
                QModbusDataUnit(QModbusDataUnit::HoldingRegisters, start, 125), 1);
            ++pending;
            QObject::connect(reply, &QModbusReply::finished, &loop, [&pending, &loop, reply] {
                reply->deleteLater();
                if (--pending == 0)
                    loop.quit();
            });
        }
        loop.exec();
    }
}

void AgentPoll(benchmark::State &state)
{
    Server server;
    MModbusAgent agent(registerMap());
    agent.setPollInterval(1);
    agent.Connect(server.address());
    waitFor(&agent, &MModbusAgent::polled);
    MDataSet set;
    const bool query = state.range(0) != 0;
    const Share share(state);
    for (auto _ : state) {
        waitFor(&agent, &MModbusAgent::polled);
        if (query)
            agent.QueryData(QString(), set);
    }
}

void AgentAt10Hz(benchmark::State &state)
{
    Server server;
    MModbusAgent agent(registerMap());
    agent.setPollInterval(100);
    agent.Connect(server.address());
    waitFor(&agent, &MModbusAgent::polled);
    MDataSet set;
    QObject::connect(&agent, &MModbusAgent::polled, [&] { agent.QueryData(QString(), set); });
    for (auto _ : state) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        auto micros = [](const timeval &t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
        const double cpu = micros(after.ru_utime) - micros(before.ru_utime) +
                           micros(after.ru_stime) - micros(before.ru_stime);
        state.counters["core_percent"] = cpu / (double(wall.nsecsElapsed()) / 1e3) * 100.0;
    }
}

MModbusMap largeMap()
{
    QVector<MModbusTag> tags;
    tags.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        MModbusTag t;
        t.setName(QStringLiteral("T%1").arg(i));
        t.setAddress(i % 1000);
        tags.append(t);
    }
    MModbusMap map;
    map.setTags(tags);
    return map;
}

void FirstResultOf100000Tags(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const MModbusMap map = largeMap();
    QStringList fields;
    for (int k = 0; k < 5000; ++k)
        fields.append(QStringLiteral("T%1").arg(k * 20));
    Clock::duration agentTime{};
    Clock::duration bareTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        {
            MModbusAgent agent(map);
            MDataSet set;
            agent.QueryData(QString(), fields, set);
            for (const QString &f : qAsConst(fields))
                benchmark::DoNotOptimize(agent.status(f).quality());
        }
        const Clock::time_point middle = Clock::now();
        {
            const QVector<MModbusTag> tags = map.tags();
            QHash<QString, int> index;
            index.reserve(int(tags.size()));
            for (int i = 0; i < tags.size(); ++i)
                index.insert(tags.at(i).name(), i);
            QVector<QVariant> values;
            for (const QString &f : qAsConst(fields))
                values.append(QVariant(index.value(f, -1)));
            benchmark::DoNotOptimize(values.data());
        }
        agentTime += middle - start;
        bareTime += Clock::now() - middle;
    }
    state.counters["ratio"] = double(agentTime.count()) / double(bareTime.count());
}

} // namespace

BENCHMARK(BareClientPoll);
BENCHMARK(AgentPoll)->Arg(0)->Arg(1)->ArgName("query");
BENCHMARK(AgentAt10Hz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FirstResultOf100000Tags)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
