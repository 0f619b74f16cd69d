#ifndef KELVORA_TESTS_JOURNALFIXTURE_H
#define KELVORA_TESTS_JOURNALFIXTURE_H

#include "support/sqlbackends.h"

#include <alarms/malarmengine.h>
#include <alarms/malarmevent.h>
#include <alarms/malarmjournal.h>
#include <alarms/malarmstatus.h>
#include <sql/msqldataagent.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <tuple>

// Texts by what they hold in the messages of failed checks.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << qPrintable(text) << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << "{ ";
    for (const QString &text : list)
        *os << '"' << qPrintable(text) << "\" ";
    *os << "}";
}

// Events and statuses by what they hold in the messages of failed checks.
void PrintTo(const MAlarmEvent &event, std::ostream *os);
void PrintTo(const MAlarmStatus &status, std::ostream *os);

// An event as the tests write them.
MAlarmEvent journalEvent(qint64 time, const QString &alarm, MAlarmEvent::State from,
                         MAlarmEvent::State to, const QVariant &value = QVariant(),
                         const QString &action = QString(), const QString &user = QString(),
                         const QString &comment = QString(),
                         const QString &station = QStringLiteral("north"));

// A status as the tests write them: not suppressed, in service, no pending delay.
MAlarmStatus journalStatus(const QString &alarm, MAlarmEvent::State state,
                           MAlarmEvent::State processState, qint64 changedAt,
                           const QVariant &value = QVariant(),
                           MAlarmStatus::Shelving shelving = MAlarmStatus::NotShelved,
                           qint64 shelvedUntil = 0);

// The rows `select` gives on `agent`'s database, each as its values joined by '|', NULL as
// "NULL"; a failed query as one row "error: ...".
QStringList journalRows(MSqlDataAgent &agent, const QString &select);

// Runs each of `statements` on `agent`'s database; false with `error`.
bool runStatements(MSqlDataAgent &agent, const QStringList &statements, QString *error);

// The steps an engine announced, each as its events.
struct EventLog
{
    explicit EventLog(MAlarmEngine &engine)
    {
        QObject::connect(&engine, &MAlarmEngine::eventsOccurred, &engine,
                         [this](const QVector<MAlarmEvent> &events) { steps.append(events); });
    }
    QVector<QVector<MAlarmEvent>> steps;
};

// A journal test on a database of its own, on the backend its parameter names: on SQLite a
// file in a folder of its own (so that a second agent, or a program the test runs, opens
// the same database), on PostgreSQL a database of the cluster. The agent is connected; the
// tables are made by create() unless the test makes them itself.
template <typename Parameter> class JournalFixture : public testing::TestWithParam<Parameter>
{
protected:
    explicit JournalFixture(bool createTables = true) : createTables(createTables) {}

    void SetUp() override
    {
        if (database.backend() == Backend::SQLite) {
            ASSERT_TRUE(folder.isValid());
            connection = folder.filePath(QStringLiteral("journal.db"));
        } else {
            ASSERT_FALSE(database.connection().isEmpty()) << qPrintable(database.error());
            connection = database.connection();
        }
        ASSERT_TRUE(agent.Connect(connection)) << qPrintable(agent.errorString());
        journal = std::make_unique<MAlarmJournal>(agent);
        if (createTables) {
            ASSERT_TRUE(journal->create()) << qPrintable(journal->errorString());
        }
    }

    // A second agent on the same database, as another station's.
    std::unique_ptr<MSqlDataAgent> secondAgent()
    {
        auto other = std::make_unique<MSqlDataAgent>();
        EXPECT_TRUE(other->Connect(connection)) << qPrintable(other->errorString());
        return other;
    }

    bool createTables;
    QTemporaryDir folder;
    TestDatabase database{backendOf(this->GetParam())};
    QString connection;
    MSqlDataAgent agent;
    std::unique_ptr<MAlarmJournal> journal;
};

#endif
