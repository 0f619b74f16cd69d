// The journal's reads: every column bounded in the statement itself, so that no row brings
// more than its limits into memory, and every value checked before it is used.
#include "malarmjournal.h"

#include "malarmjournal_p.h"

#include <sql/msqldataagent.h>

#include <QSqlError>
#include <QSqlQuery>

#include <limits>

namespace kelvora {
namespace alarms {

namespace {

// The longest text a number column's value shows in a message when it is not a number.
constexpr int shownLength = 40;

// What went wrong with one value of a row, or empty.
using Problem = QString;

// Bytes show only as a word, as they need not be readable; other values are quoted and cut to 40
// characters, so a huge value cannot swell a message.
QString shown(const QVariant &value)
{
    if (value.userType() == QMetaType::QByteArray)
        return QStringLiteral("bytes");
    return QStringLiteral("'%1'").arg(value.toString().left(shownLength));
}

} // namespace

// Takes a value only if the driver delivered it as an integer type. The result is empty on
// success, and `*out` is written only then.
QString integerProblem(const QVariant &value, qint64 *out)
{
    if (value.isNull())
        return QStringLiteral("is NULL");
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        *out = value.toLongLong();
        return Problem();
    // Every 32-bit unsigned value fits a qint64, so this case needs no range check, unlike the
    // next one.
    case QMetaType::UInt:
        *out = value.toUInt();
        return Problem();
    case QMetaType::ULongLong:
        // PostgreSQL's driver gives a BIGINT that is not negative as unsigned.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return QStringLiteral("%1 is beyond 64-bit integers").arg(shown(value));
        *out = qint64(value.toULongLong());
        return Problem();
    // Texts and doubles end here, even '5' or 5.0. Converting them instead would turn a text such
    // as 'abc' into a silent 0.
    default:
        return QStringLiteral("%1 is not an integer").arg(shown(value));
    }
}

namespace {

Problem readInteger(const QVariant &value, qint64 *out)
{
    return integerProblem(value, out);
}

// A flag is stored as an integer, so 0 gives false, 1 gives true, and 2 or NULL is a problem that
// leaves `*out` as it was.
Problem readFlag(const QVariant &value, bool *out)
{
    qint64 number = 0;
    Problem problem = readInteger(value, &number);
    if (!problem.isEmpty())
        return problem;
    if (number != 0 && number != 1)
        return QStringLiteral("%1 is neither 0 nor 1").arg(number);
    *out = number == 1;
    return Problem();
}

// NULL is allowed here, unlike in the other read functions, and gives an invalid QVariant.
// Integers become doubles, so beyond 2^53 they can lose their last digits: 9007199254740993 reads
// as 9007199254740992.
Problem readNumber(const QVariant &value, QVariant *out)
{
    if (value.isNull()) {
        *out = QVariant();
        return Problem();
    }
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        *out = value.toDouble();
        return Problem();
    default:
        return QStringLiteral("%1 is not a number").arg(shown(value));
    }
}

// The length test works together with boundedText(), which fetches one character more than the
// limit: a text that arrives longer than `limit` was too long in the table, whatever its full
// length.
Problem readText(const QVariant &value, int limit, QString *out)
{
    if (value.isNull())
        return QStringLiteral("is NULL");
    if (value.userType() != QMetaType::QString)
        return QStringLiteral("%1 is not a text").arg(shown(value));
    const QString text = value.toString();
    if (text.size() > limit)
        return QStringLiteral("is longer than %1 characters").arg(limit);
    *out = text;
    return Problem();
}

// A state is stored by name. The name passes the text checks first, so NULL and overlong values
// are reported as such and not as unknown states.
Problem readState(const QVariant &value, MAlarmEvent::State *out)
{
    QString name;
    Problem problem = readText(value, MAlarmJournal::maxNameLength, &name);
    if (!problem.isEmpty())
        return problem;
    if (!MAlarmEvent::stateFromName(name, out))
        return QStringLiteral("'%1' is not a state").arg(name.left(shownLength));
    return Problem();
}

// The columns of one row, read in order, the first problem kept with its column.
class RowReader
{
public:
    // Keeps references to the query and the names, so both must outlive the reader, and the query
    // must already stand on a row. One reader serves one row.
    RowReader(const QSqlQuery &query, const char *const *names) : query(query), names(names) {}

    // The value of the next column, for one of the read functions above.
    template <typename Read, typename... Out> void next(Read read, Out... out)
    {
        // The position moves on even after a problem, so each call stands for one fixed column.
        // The calls must therefore follow the order of the SELECT list.
        const int column = position++;
        if (!problem.isEmpty())
            return;
        // After the first problem this is no longer reached, so the remaining outputs keep the
        // values their caller gave them.
        problem = read(query.value(column), out...);
        if (!problem.isEmpty())
            failed = QLatin1String(names[column]);
    }

    Problem problem;
    QString failed;

private:
    const QSqlQuery &query;
    const char *const *names;
    int position = 0;
};

// In the order of eventColumns() and of the next() calls in eventFromRow(); a column added or
// moved in one must be changed in all three, or messages name the wrong column.
const char *const eventNames[] = {"seq",   "t",      "alarm",     "old_state", "new_state",
                                  "value", "action", "user_name", "comment",   "station"};
const char *const statusNames[] = {
    "alarm",      "state",          "process_state", "shelving", "shelved_until",
    "suppressed", "out_of_service", "changed_at",    "value",    "condition_since"};

// The process_state column takes only these four states, while the state column takes every state
// that has a name.
bool isProcessState(MAlarmEvent::State state)
{
    return state == MAlarmEvent::Normal || state == MAlarmEvent::Unacknowledged ||
           state == MAlarmEvent::Acknowledged || state == MAlarmEvent::ReturnedUnacknowledged;
}

} // namespace

// Asks for one character beyond the limit so that a cut text can be told from a whole one. With a
// limit of 10, a text of 500 characters arrives as 11 and readText() refuses it; fetched as 10, it
// would pass as complete.
QString JournalPrivate::boundedText(const char *column, int limit) const
{
    return QStringLiteral("substr(%1, 1, %2)").arg(QLatin1String(column)).arg(limit + 1);
}

QString JournalPrivate::boundedNumber(const char *column) const
{
    // PostgreSQL's columns hold their declared types (check() saw them); an SQLite column
    // holds anything, of which only numbers come back whole.
    if (isPostgres())
        return QLatin1String(column);
    // A text or blob in a number column still comes back, but cut to 40 characters or bytes. The
    // read functions then refuse it by its type and can show its beginning in the message.
    return QStringLiteral("CASE WHEN typeof(%1) IN ('integer', 'real', 'null') THEN %1 ELSE "
                          "substr(%1, 1, %2) END")
        .arg(QLatin1String(column))
        .arg(shownLength);
}

// The order is a contract with eventFromRow(), which reads by position and not by name.
QString JournalPrivate::eventColumns() const
{
    const int name = MAlarmJournal::maxNameLength;
    return QStringList{boundedNumber("seq"),
                       boundedNumber("t"),
                       boundedText("alarm", name),
                       boundedText("old_state", name),
                       boundedText("new_state", name),
                       boundedNumber("value"),
                       boundedText("action", name),
                       boundedText("user_name", name),
                       boundedText("comment", MAlarmJournal::maxCommentLength),
                       boundedText("station", name)}
        .join(QStringLiteral(", "));
}

// The order must match the next() calls in statusFromRow(). The sequence number comes last and is
// handed back beside the status, not in it.
QString JournalPrivate::statusColumns() const
{
    const int name = MAlarmJournal::maxNameLength;
    return QStringList{boundedText("alarm", name),
                       boundedText("state", name),
                       boundedText("process_state", name),
                       boundedText("shelving", name),
                       boundedNumber("shelved_until"),
                       boundedNumber("suppressed"),
                       boundedNumber("out_of_service"),
                       boundedNumber("changed_at"),
                       boundedNumber("value"),
                       boundedNumber("condition_since"),
                       boundedNumber("seq")}
        .join(QStringLiteral(", "));
}

// Reads the whole row into locals and fills `*event` only after every check has passed, so a bad
// row never leaves a half-set event. `row` counts from 1 and serves only the message.
bool JournalPrivate::eventFromRow(const QSqlQuery &query, int row, MAlarmEvent *event) const
{
    qint64 sequence = 0;
    qint64 time = 0;
    QString alarm, action, user, comment, station;
    MAlarmEvent::State oldState = MAlarmEvent::Normal;
    MAlarmEvent::State newState = MAlarmEvent::Normal;
    QVariant value;
    const int name = MAlarmJournal::maxNameLength;
    RowReader reader(query, eventNames);
    reader.next(readInteger, &sequence);
    reader.next(readInteger, &time);
    reader.next(readText, name, &alarm);
    reader.next(readState, &oldState);
    reader.next(readState, &newState);
    reader.next(readNumber, &value);
    reader.next(readText, name, &action);
    reader.next(readText, name, &user);
    reader.next(readText, MAlarmJournal::maxCommentLength, &comment);
    reader.next(readText, name, &station);
    // A sequence number must be positive. This check and the next one run only if the columns read
    // well, so the first problem found is the one reported.
    if (reader.problem.isEmpty() && sequence <= 0) {
        reader.problem = QStringLiteral("%1 is not a sequence number").arg(sequence);
        reader.failed = QStringLiteral("seq");
    }
    if (reader.problem.isEmpty() && alarm.isEmpty()) {
        reader.problem = QStringLiteral("is empty");
        reader.failed = QStringLiteral("alarm");
    }
    if (!reader.problem.isEmpty()) {
        // The sequence number helps to find the row, but it is still 0 if its own column failed;
        // then only the row's position is given.
        const QString which = sequence > 0
                                  ? QStringLiteral("row %1 (seq %2)").arg(row).arg(sequence)
                                  : QStringLiteral("row %1").arg(row);
        // All four texts go into a single arg() call, which replaces the places in one pass.
        // Chained calls would also replace a "%1" that came from the table's own data.
        return fail(QStringLiteral("alarm journal table '%1', %2, column %3: %4")
                        .arg(eventsTable, which, reader.failed, reader.problem));
    }
    event->setSequence(sequence);
    event->setTime(time);
    event->setAlarm(alarm);
    event->setOldState(oldState);
    event->setNewState(newState);
    event->setValue(value);
    event->setAction(action);
    event->setUser(user);
    event->setComment(comment);
    event->setStation(station);
    return true;
}

// Works like eventFromRow(): locals first, then the checks, and `*status` is set only for a good
// row. `*sequence`, however, is written as soon as its column is read.
bool JournalPrivate::statusFromRow(const QSqlQuery &query, int row, MAlarmStatus *status,
                                   qint64 *sequence) const
{
    QString alarm, shelvingText;
    MAlarmEvent::State state = MAlarmEvent::Normal;
    MAlarmEvent::State processState = MAlarmEvent::Normal;
    qint64 shelvedUntil = 0, changedAt = 0, conditionSince = 0;
    bool suppressed = false, outOfService = false;
    QVariant value;
    MAlarmStatus::Shelving shelving = MAlarmStatus::NotShelved;
    RowReader reader(query, statusNames);
    reader.next(readText, MAlarmJournal::maxNameLength, &alarm);
    reader.next(readState, &state);
    reader.next(readState, &processState);
    reader.next(readText, MAlarmJournal::maxNameLength, &shelvingText);
    reader.next(readInteger, &shelvedUntil);
    reader.next(readFlag, &suppressed);
    reader.next(readFlag, &outOfService);
    reader.next(readInteger, &changedAt);
    reader.next(readNumber, &value);
    reader.next(readInteger, &conditionSince);
    reader.next(readInteger, sequence);
    // Keeps an earlier problem. The checks below run even after a failed read, where they see
    // default values such as an empty alarm name, and must not hide the real cause.
    auto problem = [&reader](const char *column, const QString &text) {
        if (reader.problem.isEmpty()) {
            reader.problem = text;
            reader.failed = QLatin1String(column);
        }
    };
    if (alarm.isEmpty())
        problem("alarm", QStringLiteral("is empty"));
    if (!isProcessState(processState)) {
        problem("process_state", QStringLiteral("'%1' is not a process state")
                                     .arg(MAlarmEvent::stateName(processState)));
    }
    if (!MAlarmStatus::shelvingFromName(shelvingText, &shelving))
        problem("shelving",
                QStringLiteral("'%1' is not a shelving").arg(shelvingText.left(shownLength)));
    // -1 is accepted as well as 0 and later times; -2 is the first value refused.
    if (conditionSince < -1)
        problem("condition_since", QStringLiteral("%1 is not a time").arg(conditionSince));
    // 0 is accepted here, whereas an event's own sequence number must be at least 1.
    if (*sequence < 0)
        problem("seq", QStringLiteral("%1 is not a sequence number").arg(*sequence));
    if (!reader.problem.isEmpty()) {
        // A status row is identified by its alarm, cut to 40 characters, or by its position alone
        // when the name could not be read or is empty.
        const QString which =
            alarm.isEmpty()
                ? QStringLiteral("row %1").arg(row)
                : QStringLiteral("row %1 (alarm '%2')").arg(row).arg(alarm.left(shownLength));
        return fail(QStringLiteral("alarm journal table '%1', %2, column %3: %4")
                        .arg(statusTable, which, reader.failed, reader.problem));
    }
    status->setAlarm(alarm);
    status->setState(state);
    status->setProcessState(processState);
    status->setShelving(shelving);
    status->setShelvedUntil(shelvedUntil);
    status->setSuppressed(suppressed);
    status->setOutOfService(outOfService);
    status->setChangedAt(changedAt);
    status->setValue(value);
    status->setConditionSince(conditionSince);
    return true;
}

// `where` is a bare condition that goes into the statement as it is; its question marks take
// `values` in order. `*events` is replaced only when every row was read and accepted, so one bad
// row fails the whole read.
bool JournalPrivate::readEvents(const QString &where, const QVariantList &values, int limit,
                                QVector<MAlarmEvent> *events)
{
    // The limit is tested before the database is touched. 0 is refused too, and a larger wish is
    // refused rather than quietly shortened.
    if (limit < 1 || limit > MAlarmJournal::maxReadRows)
        return fail(QStringLiteral("an alarm journal read takes 1 to %1 events, not %2")
                        .arg(MAlarmJournal::maxReadRows)
                        .arg(limit));
    if (!ensureChecked())
        return false;
    QSqlQuery query(database());
    // Rows are visited once and in order, so the driver need not keep those already passed.
    query.setForwardOnly(true);
    const bool prepared =
        query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY seq LIMIT %4")
                          .arg(eventColumns(), quoted(eventsTable), where)
                          .arg(limit));
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!prepared || !query.exec())
        return failQuery(QStringLiteral("cannot read alarm journal table '%1'").arg(eventsTable),
                         query);
    QVector<MAlarmEvent> read;
    while (query.next()) {
        MAlarmEvent event;
        if (!eventFromRow(query, int(read.size()) + 1, &event))
            return false;
        // The rows are ordered by seq, so each number must exceed the one before: 5, 7, 7 fails at
        // the third row. Callers that go on after the last number they saw would miss a repeat
        // that fell on the next page.
        if (!read.isEmpty() && event.sequence() <= read.constLast().sequence())
            return fail(QStringLiteral("alarm journal table '%1', row %2: sequence number %3 "
                                       "repeats or goes back")
                            .arg(eventsTable)
                            .arg(read.size() + 1)
                            .arg(event.sequence()));
        read.append(event);
    }
    // next() returns false both at the end of the rows and on an error, so only this test tells a
    // complete list from one broken off.
    if (query.lastError().isValid())
        return failQuery(QStringLiteral("cannot read alarm journal table '%1'").arg(eventsTable),
                         query);
    *events = read;
    return true;
}

// Reads the whole status table, ordered by alarm. Unlike readEvents() it does not call
// ensureChecked() itself. `*statuses` changes only on success, but `*sequences` is filled row by
// row, so after a failure it can hold the rows read until then.
bool JournalPrivate::readStatuses(QVector<MAlarmStatus> *statuses,
                                  QHash<QString, qint64> *sequences) const
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY alarm LIMIT %3")
                        .arg(statusColumns(), quoted(statusTable))
                        .arg(MAlarmJournal::maxAlarms + 1)))
        return failQuery(QStringLiteral("cannot read alarm journal table '%1'").arg(statusTable),
                         query);
    QVector<MAlarmStatus> read;
    while (query.next()) {
        // The statement asks for one row more than allowed. If that row arrives, the table is too
        // large and the read fails, instead of returning a list with alarms left out.
        if (read.size() == MAlarmJournal::maxAlarms)
            return fail(QStringLiteral("alarm journal table '%1' holds more than %2 alarms")
                            .arg(statusTable)
                            .arg(MAlarmJournal::maxAlarms));
        MAlarmStatus status;
        qint64 sequence = 0;
        if (!statusFromRow(query, int(read.size()) + 1, &status, &sequence))
            return false;
        read.append(status);
        sequences->insert(status.alarm(), sequence);
    }
    if (query.lastError().isValid())
        return failQuery(QStringLiteral("cannot read alarm journal table '%1'").arg(statusTable),
                         query);
    *statuses = read;
    return true;
}

// `where` is empty or a full clause with its leading space and WHERE, unlike the bare condition
// readEvents() takes. Failure gives -1, so 0 means that no event matches.
qint64 JournalPrivate::countWhere(const QString &where, const QVariantList &values)
{
    if (!ensureChecked())
        return -1;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    const bool prepared =
        query.prepare(QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(quoted(eventsTable), where));
    for (const QVariant &value : values)
        query.addBindValue(value);
    // COUNT(*) gives a row even for an empty table, so having no row is a failure as well.
    if (!prepared || !query.exec() || !query.next()) {
        failQuery(QStringLiteral("cannot count the events of '%1'").arg(eventsTable), query);
        return -1;
    }
    return query.value(0).toLongLong();
}

// Reports the events after `seenSequence` that are not in `ownSequences`. With 10 seen, a page of
// 11, 12 and 13, and 12 an own one, it emits 11 and 13 and leaves 13 as seen.
void JournalPrivate::readOthers()
{
    // A page at a time, so that a long absence does not gather every event at once.
    for (;;) {
        QVector<MAlarmEvent> page;
        // A failed read ends the walk without moving `seenSequence`, so the next call tries again
        // from the same place.
        if (!readEvents(QStringLiteral("seq > ?"), {seenSequence}, MAlarmJournal::maxReadRows,
                        &page))
            return;
        QVector<MAlarmEvent> others;
        for (const MAlarmEvent &event : qAsConst(page)) {
            seenSequence = event.sequence();
            // Removing the number also answers whether it was there, so an own event is skipped
            // once and its entry does not stay behind.
            if (!ownSequences.remove(event.sequence()))
                others.append(event);
        }
        // By now `seenSequence` covers the whole page, so a slot that causes another read does not
        // get these events again. A page of own events only emits nothing.
        if (!others.isEmpty())
            emit q->eventsArrived(others);
        // A short page is the last one. A page that is exactly full costs one more read, which may
        // find nothing.
        if (page.size() < MAlarmJournal::maxReadRows)
            return;
    }
}

} // namespace alarms
} // namespace kelvora

using namespace kelvora::alarms;

// The list is empty both on failure and when nothing matches; only `ok`, which may be null, tells
// them apart. The start is included, so the next page begins at the last sequence number plus 1.
QVector<MAlarmEvent> MAlarmJournal::read(qint64 fromSequence, int limit, bool *ok) const
{
    QVector<MAlarmEvent> events;
    const bool done = d->readEvents(QStringLiteral("seq >= ?"), {fromSequence}, limit, &events);
    if (ok)
        *ok = done;
    return events;
}

// Both times are included, and the result is ordered by sequence number, not by time. To page,
// keep the times and pass the last sequence number plus 1 as `fromSequence`.
QVector<MAlarmEvent> MAlarmJournal::readTimes(qint64 fromMs, qint64 toMs, qint64 fromSequence,
                                              int limit, bool *ok) const
{
    QVector<MAlarmEvent> events;
    const bool done = d->readEvents(QStringLiteral("t >= ? AND t <= ? AND seq >= ?"),
                                    {fromMs, toMs, fromSequence}, limit, &events);
    if (ok)
        *ok = done;
    return events;
}

qint64 MAlarmJournal::count() const
{
    return d->countWhere(QString(), {});
}

// Includes both ends, so equal times count the events of that one millisecond, and a start after
// the end gives 0. A failure gives -1.
qint64 MAlarmJournal::count(qint64 fromMs, qint64 toMs) const
{
    return d->countWhere(QStringLiteral(" WHERE t >= ? AND t <= ?"), {fromMs, toMs});
}

qint64 MAlarmJournal::lastSequence() const
{
    qint64 last = 0;
    // The last number is read only once ensureChecked() has succeeded; if either step fails the
    // result is -1.
    return d->ensureChecked() && d->readLastSequence(&last) ? last : -1;
}
