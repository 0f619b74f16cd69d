/*
 * Builds events and statuses from plain values, prints them for failed checks, and runs raw SQL on
 * an agent's database, so that a test can set up tables and compare what they hold as text. A test
 * builds what it expects with journalEvent() or journalStatus() and reads rows back through
 * journalRows(). Both SQL helpers open a query of their own on the agent's connection, so the
 * agent must be connected first.
 */
#include "journalfixture.h"

void PrintTo(const MAlarmEvent &event, std::ostream *os)
{
    *os << event.sequence() << " " << event.time() << " " << qPrintable(event.alarm()) << " "
        << qPrintable(MAlarmEvent::stateName(event.oldState())) << "->"
        << qPrintable(MAlarmEvent::stateName(event.newState())) << " value "
        << qPrintable(event.value().toString()) << " action '" << qPrintable(event.action())
        << "' user '" << qPrintable(event.user()) << "' comment '" << qPrintable(event.comment())
        << "' station '" << qPrintable(event.station()) << "'";
}

void PrintTo(const MAlarmStatus &status, std::ostream *os)
{
    *os << qPrintable(status.alarm()) << " " << qPrintable(MAlarmEvent::stateName(status.state()))
        << " over " << qPrintable(MAlarmEvent::stateName(status.processState())) << " shelving "
        << qPrintable(MAlarmStatus::shelvingName(status.shelving())) << " until "
        << status.shelvedUntil() << " suppressed " << status.isSuppressed() << " out "
        << status.isOutOfService() << " changed " << status.changedAt() << " value "
        << qPrintable(status.value().toString()) << " since " << status.conditionSince();
}

MAlarmEvent journalEvent(qint64 time, const QString &alarm, MAlarmEvent::State from,
                         MAlarmEvent::State to, const QVariant &value, const QString &action,
                         const QString &user, const QString &comment, const QString &station)
{
    // The sequence number is not set here: it stays as the default constructor leaves it.
    MAlarmEvent event;
    event.setTime(time);
    event.setAlarm(alarm);
    event.setOldState(from);
    event.setNewState(to);
    event.setValue(value);
    event.setAction(action);
    event.setUser(user);
    event.setComment(comment);
    event.setStation(station);
    return event;
}

MAlarmStatus journalStatus(const QString &alarm, MAlarmEvent::State state,
                           MAlarmEvent::State processState, qint64 changedAt, const QVariant &value,
                           MAlarmStatus::Shelving shelving, qint64 shelvedUntil)
{
    MAlarmStatus status;
    status.setAlarm(alarm);
    status.setState(state);
    status.setProcessState(processState);
    status.setChangedAt(changedAt);
    status.setValue(value);
    status.setShelving(shelving);
    status.setShelvedUntil(shelvedUntil);
    // A condition time of -1 means that no delay is pending.
    status.setConditionSince(-1);
    return status;
}

QStringList journalRows(MSqlDataAgent &agent, const QString &select)
{
    QSqlQuery query(agent.database());
    if (!query.exec(select))
        return {QStringLiteral("error: ") + query.lastError().text()};
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i) {
            const QVariant value = query.value(i);
            // NULL is told apart here, because toString() gives an empty text for it as well: the
            // values a, NULL and an empty text become "a|NULL|".
            values.append(value.isNull() ? QStringLiteral("NULL") : value.toString());
        }
        rows.append(values.join(QLatin1Char('|')));
    }
    return rows;
}

bool runStatements(MSqlDataAgent &agent, const QStringList &statements, QString *error)
{
    QSqlQuery query(agent.database());
    for (const QString &statement : statements) {
        // Stops at the first failure. No transaction is opened here, so what earlier statements
        // did is not rolled back by this function. `error` is written on failure only.
        if (!query.exec(statement)) {
            *error = statement + QStringLiteral(": ") + query.lastError().text();
            return false;
        }
    }
    return true;
}
