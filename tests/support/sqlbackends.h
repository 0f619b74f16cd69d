#ifndef KELVORA_TESTS_SQLBACKENDS_H
#define KELVORA_TESTS_SQLBACKENDS_H

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <tuple>

// The databases the SQL tests run against: an SQLite database in memory, and a fresh
// database of its own on the PostgreSQL cluster that tests/support/pgcluster.sh started
// (KELVORA_PG="folder,port,script" in the environment; without it the test fails).

enum class Backend
{
    SQLite,
    PostgreSQL
};

// The cluster's socket folder and port, and the script that runs it.
struct PgCluster
{
    QString dir;
    int port = 0;
    QString script;

    // From the environment; empty `dir` when it is not set.
    static PgCluster fromEnvironment();
    // Another cluster beside this one (folder and port of its own), for a test that stops
    // its server: spare `number` 0, 1, ... for tests that may run at the same time.
    PgCluster spare(int number = 0) const;
    // The connection text of `database` as the test role, its password included.
    QString connection(const QString &database) const;
    // The test role's password, read from the cluster folder.
    QString password() const;
    // Runs `statements` as the superuser on `database`; false with `error`.
    bool runAsSuperuser(const QString &database, const QStringList &statements,
                        QString &error) const;
    // Runs the cluster script with `action` (setup, start, stop, cleanup).
    bool control(const QString &action) const;
};

// A spare cluster (PgCluster::spare) of its own for a test that stops its server: set up by
// the constructor, stopped and removed by the destructor.
class SpareCluster
{
public:
    explicit SpareCluster(int number = 0);
    ~SpareCluster();
    SpareCluster(const SpareCluster &) = delete;
    SpareCluster &operator=(const SpareCluster &) = delete;

    // Empty when the cluster runs; otherwise why it does not.
    QString error() const { return problem; }
    const PgCluster &cluster() const { return spare; }

private:
    PgCluster spare;
    QString problem;
};

// A database for one test: SQLite in memory, or on PostgreSQL a database named after the
// running test, made afresh (and dropped by the destructor).
class TestDatabase
{
public:
    explicit TestDatabase(Backend backend);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // Empty when the database could not be made; error() says why.
    QString connection() const { return text; }
    QString error() const { return problem; }
    Backend backend() const { return kind; }

    // The declared types that differ between the backends.
    QString serialKey() const;
    QString bytesType() const;

private:
    Backend kind;
    PgCluster cluster;
    QString name;
    QString text;
    QString problem;
};

const char *backendName(Backend backend);

// The backend a test parameter names: the parameter itself, or the first of a tuple of cases.
inline Backend backendOf(Backend backend)
{
    return backend;
}

template <typename... Cases> Backend backendOf(const std::tuple<Backend, Cases...> &parameter)
{
    return std::get<0>(parameter);
}

// Every one of `cases` on each backend.
template <typename Cases> auto onBothBackends(const Cases &cases)
{
    return testing::Combine(testing::Values(Backend::SQLite, Backend::PostgreSQL),
                            testing::ValuesIn(cases));
}

// The name of a test of a case on a backend, "<backend>_<case name>".
template <typename Case>
std::string backendCaseName(const testing::TestParamInfo<std::tuple<Backend, Case>> &info)
{
    return std::string(backendName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

#endif
