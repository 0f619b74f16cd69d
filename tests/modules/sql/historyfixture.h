#ifndef KELVORA_TESTS_HISTORYFIXTURE_H
#define KELVORA_TESTS_HISTORYFIXTURE_H

#include "support/sqlbackends.h"

#include <sql/msqldataagent.h>
#include <sql/msqlhistory.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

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
