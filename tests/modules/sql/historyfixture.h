#ifndef KELVORA_TESTS_HISTORYFIXTURE_H
#define KELVORA_TESTS_HISTORYFIXTURE_H

#include "support/sqlbackends.h"

#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <tuple>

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

// A history test on a database of its own, on the backend its parameter names (a Backend, or
// a tuple of a Backend and cases): an agent connected to it and the history table created.
// On SQLite the database lives in memory, or in the file `sqliteFile` of `folder` when
// the test names one (for programs it runs on the same database).
template <typename Parameter> class SqlHistoryFixture : public testing::TestWithParam<Parameter>
{
protected:
    explicit SqlHistoryFixture(const QString &sqliteFile = QString()) : sqliteFile(sqliteFile) {}

    void SetUp() override
    {
        if (database.backend() == Backend::SQLite && !sqliteFile.isEmpty()) {
            ASSERT_TRUE(folder.isValid());
            connection = folder.filePath(sqliteFile);
        } else {
            ASSERT_FALSE(database.connection().isEmpty()) << qPrintable(database.error());
            connection = database.connection();
        }
        ASSERT_TRUE(agent.Connect(connection)) << qPrintable(agent.errorString());
        ASSERT_TRUE(history.create()) << qPrintable(agent.errorString());
    }

    QString sqliteFile;
    QTemporaryDir folder;
    TestDatabase database{backendOf(this->GetParam())};
    // The connection text the agent opened.
    QString connection;
    MSqlDataAgent agent;
    MSqlHistory history{agent};
};

#endif
