/*
 * Keeps alarm events and alarm statuses in two SQL tables, in SQLite or PostgreSQL, that several
 * stations may share. A store checks the tables, then in one transaction locks out other writers,
 * takes the next sequence numbers, writes the statuses and then the events, and notifies
 * listeners. A status row carries the number of its alarm's last event, and `known` remembers the
 * numbers this journal has read or written. A row that no longer holds the remembered number was
 * changed by another station: the whole store is undone and the alarm reported as a conflict.
 */
#include "malarmjournal.h"

#include "malarmjournal_p.h"

#include <datamodel/mdatafieldtype.h>
#include <datamodel/mdatatype.h>
#include <sql/msqldataagent.h>

#include "malarmengine.h"

#include <QPair>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <functional>
#include <iterator>

namespace kelvora {
namespace alarms {

namespace {

// Value-type codes (Qt 5's QVariant::Type numbers) of fitting columns.
constexpr int integerType = 4;
constexpr int textType = 10;
constexpr int realType = 6;

// The INSERT names the columns in this order and writeEvents binds its values in it, so a column
// added, moved or removed here needs the same change there.
const JournalColumn eventColumnList[] = {
    {"seq", "BIGINT NOT NULL PRIMARY KEY", integerType},
    {"t", "BIGINT NOT NULL", integerType},
    {"alarm", "TEXT NOT NULL", textType},
    {"old_state", "TEXT NOT NULL", textType},
    {"new_state", "TEXT NOT NULL", textType},
    {"value", "DOUBLE PRECISION", realType},
    {"action", "TEXT NOT NULL", textType},
    {"user_name", "TEXT NOT NULL", textType},
    {"comment", "TEXT NOT NULL", textType},
    {"station", "TEXT NOT NULL", textType},
};

// The alarm must stay first: writeStatuses leaves out column 0 in the assignments of its UPDATE
// and moves its value to the end for the WHERE. The others follow the order of statusValues.
const JournalColumn statusColumnList[] = {
    {"alarm", "TEXT NOT NULL PRIMARY KEY", textType},
    {"state", "TEXT NOT NULL", textType},
    {"process_state", "TEXT NOT NULL", textType},
    {"shelving", "TEXT NOT NULL", textType},
    {"shelved_until", "BIGINT NOT NULL", integerType},
    {"suppressed", "INTEGER NOT NULL", integerType},
    {"out_of_service", "INTEGER NOT NULL", integerType},
    {"changed_at", "BIGINT NOT NULL", integerType},
    {"value", "DOUBLE PRECISION", realType},
    {"condition_since", "BIGINT NOT NULL", integerType},
    {"seq", "BIGINT NOT NULL", integerType},
};

constexpr int eventColumnCount = int(std::size(eventColumnList));
// The rows one statement writes or asks for.
constexpr int rowsPerStatement = 10;
constexpr int statusColumnCount = int(std::size(statusColumnList));

// True when a column of the value-type code `actual` holds what `wanted` asks for: any
// integer type for an integer column.
// True when a column of the value-type code `actual` holds what `column` asks for: any
// integer type for an integer column, except that a BIGINT one (times, sequence numbers)
// needs 64 bits, which SQLite gives every integer and PostgreSQL only its BIGINT.
bool fits(int actual, const JournalColumn &column, bool postgres)
{
    if (column.valueType != integerType)
        return actual == column.valueType;
    // The declaration goes on after the type, as in "BIGINT NOT NULL", hence the test of its
    // start. On PostgreSQL a column of code 2 so fits `suppressed` but not `t`, whose times in ms
    // need 64 bits.
    if (postgres && QByteArray(column.declared).startsWith("BIGINT"))
        return actual == 4;
    return actual == 2 || actual == 3 || actual == 4 || actual == 5;
}

QString createStatement(const QString &table, const JournalColumn *columns, int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts.append(QStringLiteral("%1 %2").arg(QLatin1String(columns[i].name),
                                                 QLatin1String(columns[i].declared)));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
        .arg(table, parts.join(QStringLiteral(", ")));
}

QString columnList(const JournalColumn *columns, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QLatin1String(columns[i].name));
    return names.join(QStringLiteral(", "));
}

QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QStringLiteral(", "));
}

// A text as a NOT NULL column takes it: a null text is bound as an empty one.
QString text(const QString &value)
{
    return value.isNull() ? QString(QLatin1String("")) : value;
}

// Binds by position, so `values` must stand in the order of the statement's question marks. After
// an exec Qt binds from the first mark again, which lets one prepared query serve many rows.
bool execBound(QSqlQuery &query, const QVariantList &values)
{
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

// The values of the state columns of `status`, in the order of the status table.
QVariantList stateValues(const MAlarmStatus &status)
{
    // Both states are kept because the shown one hides the process state while an alarm is
    // shelved, suppressed or out of service.
    return {MAlarmEvent::stateName(status.state()),
            MAlarmEvent::stateName(status.processState()),
            MAlarmStatus::shelvingName(status.shelving()),
            status.shelvedUntil(),
            int(status.isSuppressed()),
            int(status.isOutOfService())};
}

// The values of a status row: `status` as the last event `sequence` of its alarm left it.
QVariantList statusValues(const MAlarmStatus &status, qint64 sequence)
{
    QVariantList values{text(status.alarm())};
    values += stateValues(status);
    values += QVariantList{status.changedAt(), storedValue(status.value()), status.conditionSince(),
                           sequence};
    return values;
}

} // namespace

// The value column is a floating-point one: true becomes 1.0 and the text " 12.5 " becomes 12.5,
// while "open" gives an invalid QVariant, which is bound as NULL. 64-bit integers beyond 2^53 may
// be rounded.
QVariant storedValue(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    default:
        return QVariant();
    }
}

// The channel bears the name of the events table, so journals on the same table use the same
// channel. It is cut by characters but measured in UTF-8 bytes: 40 letters of two bytes each make
// 80 bytes and are cut to 31 letters, 62 bytes.
JournalPrivate::JournalPrivate(MAlarmJournal *journal, MSqlDataAgent &agent, const QString &events,
                               const QString &status)
    : q(journal), agent(agent), eventsTable(events), statusTable(status), channel(events)
{
    // PostgreSQL refuses a channel name of 64 bytes or more (and cuts an identifier to 63).
    while (channel.toUtf8().size() > 63)
        channel.chop(1);
}

QSqlDatabase JournalPrivate::database() const
{
    return agent.database();
}

bool JournalPrivate::isPostgres() const
{
    return agent.isPostgres();
}

QString JournalPrivate::quoted(const QString &name) const
{
    return database().driver()->escapeIdentifier(name, QSqlDriver::TableName);
}

bool JournalPrivate::fail(const QString &message) const
{
    lastError = message;
    return false;
}

bool JournalPrivate::failQuery(const QString &what, const QSqlQuery &query) const
{
    // The connection may be lost: the next call checks the tables again through the agent,
    // which opens its connection again where it was.
    checked = false;
    return fail(QStringLiteral("%1: %2").arg(what, query.lastError().text().trimmed()));
}

// Takes the columns from the agent's description of the table and stops at the first that is
// missing or of an unfitting type. The loop does not look for columns beyond those in `columns`.
bool JournalPrivate::checkTable(const QString &table, const JournalColumn *columns, int count) const
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QLatin1String(columns[i].name));
    MDataType type;
    // A first failure marks the agent's connection for a check, which the second call makes
    // (and opens the connection again where it was lost).
    if (!agent.QueryMeta(table, type, names) && !agent.QueryMeta(table, type, names))
        return fail(QStringLiteral("alarm journal table '%1' does not fit: %2")
                        .arg(table, agent.errorString()));
    for (int i = 0; i < count; ++i) {
        const QString name = QLatin1String(columns[i].name);
        const int index = type.FieldIndex(name);
        const MDataFieldType *field = index < 0 ? nullptr : type.FieldAt(index);
        if (!field)
            return fail(
                QStringLiteral("alarm journal table '%1' has no column '%2'").arg(table, name));
        if (!fits(field->valueTypeId, columns[i], isPostgres())) {
            return fail(QStringLiteral("column '%1' of alarm journal table '%2' is of type '%3', "
                                       "which does not fit '%4'")
                            .arg(name, table, field->typeName, QLatin1String(columns[i].declared)));
        }
    }
    return true;
}

// The tables are compared with the column lists only while `checked` is false, as it is again
// after a failed query. listen() runs on both paths, since a connection opened again has lost its
// subscription.
bool JournalPrivate::ensureChecked()
{
    if (!database().isOpen())
        return fail(QStringLiteral("the alarm journal's agent is not connected to a database"));
    if (checked) {
        listen();
        return true;
    }
    if (!checkTable(eventsTable, eventColumnList, eventColumnCount) ||
        !checkTable(statusTable, statusColumnList, statusColumnCount))
        return false;
    checked = true;
    // Comes after the check because listen() may read the last sequence number from the events
    // table.
    listen();
    return true;
}

void JournalPrivate::listen()
{
    if (!isPostgres())
        return;
    QSqlDriver *driver = database().driver();
    if (listenedDriver != driver) {
        qint64 last = 0;
        // The first time, what the table already holds counts as seen, so only later events are
        // news. With a new driver seenSequence stays as it was, so that events stored while the
        // connection was down are not passed over.
        if (listenedDriver)
            QObject::disconnect(listenedDriver, nullptr, q, nullptr);
        else
            seenSequence = readLastSequence(&last) ? last : 0;
        listenedDriver = driver;
        MAlarmJournal *journal = q;
        const QString name = channel;
        QObject::connect(
            driver,
            QOverload<const QString &, QSqlDriver::NotificationSource, const QVariant &>::of(
                &QSqlDriver::notification),
            journal,
            [journal, name](const QString &notified, QSqlDriver::NotificationSource source,
                            const QVariant &) {
                // PostgreSQL notifies the sender's own connection too; what this journal stored
                // itself is accounted for by noteOwnEvents.
                if (notified == name && source == QSqlDriver::OtherSource)
                    journal->d->readOthers();
            });
    }
    // Journals on one agent share its connection, and the subscription with it; a connection
    // opened again has none, and the next notification reads what was stored meanwhile.
    if (!driver->subscribedToNotifications().contains(channel))
        driver->subscribeToNotification(channel);
}

// Runs before the transaction, so that a refused event takes no lock. Over-long names are refused,
// since a cut one could name something else; an over-long comment is cut in the caller's own
// event, which then holds the text that is stored.
bool JournalPrivate::checkEvents(QVector<MAlarmEvent> &events) const
{
    for (int i = 0; i < events.size(); ++i) {
        MAlarmEvent &event = events[i];
        const QString where =
            QStringLiteral("alarm event %1 (%2)").arg(i + 1).arg(event.alarm().left(40));
        if (event.alarm().isEmpty())
            return fail(QStringLiteral("alarm event %1 names no alarm").arg(i + 1));
        // stateName is empty for a number outside the enum; such a state could not be read back by
        // its name.
        if (MAlarmEvent::stateName(event.oldState()).isEmpty() ||
            MAlarmEvent::stateName(event.newState()).isEmpty())
            return fail(QStringLiteral("%1 has a state that is none").arg(where));
        const QString texts[] = {event.alarm(), event.action(), event.user(), event.station()};
        const char *names[] = {"alarm", "action", "user", "station"};
        for (int t = 0; t < 4; ++t) {
            if (texts[t].size() > MAlarmJournal::maxNameLength) {
                return fail(QStringLiteral("%1: its %2 is longer than %3 characters")
                                .arg(where, QLatin1String(names[t]))
                                .arg(MAlarmJournal::maxNameLength));
            }
        }
        if (event.comment().size() > MAlarmJournal::maxCommentLength)
            event.setComment(event.comment().left(MAlarmJournal::maxCommentLength));
    }
    return true;
}

// Keeps other writers out from the start, so that two stations cannot both read the same last
// sequence number and go on from it. SQLite's plain BEGIN would take the write lock only at the
// first write, after that read. On PostgreSQL the lock's mode conflicts with itself and with
// inserts, but not with plain SELECTs.
bool JournalPrivate::begin()
{
    QSqlQuery query(database());
    if (!isPostgres()) {
        return query.exec(QStringLiteral("BEGIN IMMEDIATE")) ||
               failQuery(QStringLiteral("cannot begin an alarm journal transaction"), query);
    }
    if (!query.exec(QStringLiteral("BEGIN")))
        return failQuery(QStringLiteral("cannot begin an alarm journal transaction"), query);
    if (!query.exec(
            QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(quoted(eventsTable)))) {
        failQuery(QStringLiteral("cannot lock alarm journal table '%1'").arg(eventsTable), query);
        rollBack();
        return false;
    }
    return true;
}

void JournalPrivate::rollBack()
{
    // What the rollback says adds nothing to the failure already found; a lost connection
    // drops the transaction anyway.
    QSqlQuery query(database());
    // cppcheck-suppress ignoredReturnErrorCode
    query.exec(QStringLiteral("ROLLBACK"));
}

bool JournalPrivate::commit()
{
    QSqlQuery query(database());
    if (query.exec(QStringLiteral("COMMIT")))
        return true;
    // SQLite can refuse a COMMIT while another connection is reading, and then keeps the
    // transaction open. It has to be ended here, or the next BEGIN would fail.
    failQuery(QStringLiteral("cannot commit to alarm journal table '%1'").arg(eventsTable), query);
    rollBack();
    return false;
}

bool JournalPrivate::readLastSequence(qint64 *last) const
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT MAX(seq) FROM %1").arg(quoted(eventsTable))) ||
        !query.next())
        return failQuery(
            QStringLiteral("cannot read the last sequence number of '%1'").arg(eventsTable), query);
    // MAX over an empty table still gives one row, holding NULL; `number` then stays 0.
    const QVariant value = query.value(0);
    qint64 number = 0;
    const QString problem = value.isNull() ? QString() : integerProblem(value, &number);
    // The greatest qint64 is refused because nextSequence adds 1 to the number, which would
    // overflow.
    if (!problem.isEmpty() || number < 0 || number == std::numeric_limits<qint64>::max())
        return fail(
            QStringLiteral("alarm journal table '%1' holds a sequence number that is not one")
                .arg(eventsTable));
    *last = number;
    return true;
}

// Must be called inside the transaction of begin(), whose lock keeps the number free until it is
// used. An empty table gives 1, one whose last event is 41 gives 42.
bool JournalPrivate::nextSequence(qint64 *next)
{
    qint64 last = 0;
    if (!readLastSequence(&last))
        return false;
    *next = last + 1;
    return true;
}

// Returns true with conflicts too, as false is for failed statements: the caller must look at
// `conflicts` as well and roll back. The loop goes on after a conflict to collect the other alarms
// concerned. A new alarm listed twice would conflict with itself.
bool JournalPrivate::writeStatuses(const QVector<MAlarmStatus> &statuses,
                                   const QHash<QString, qint64> &lastEvents, QStringList *conflicts)
{
    // A status row this journal knows is updated only where it still holds the sequence
    // number of the alarm's last event the journal knows; another is inserted unless another
    // station made it first.
    QStringList assignments;
    for (int c = 1; c < statusColumnCount; ++c)
        assignments.append(QStringLiteral("%1 = ?").arg(QLatin1String(statusColumnList[c].name)));
    QSqlQuery update(database());
    QSqlQuery insert(database());
    bool updatePrepared = false;
    bool insertPrepared = false;
    for (const MAlarmStatus &status : statuses) {
        const auto stored = known.constFind(status.alarm());
        const bool isKnown = stored != known.constEnd();
        QSqlQuery &query = isKnown ? update : insert;
        bool &prepared = isKnown ? updatePrepared : insertPrepared;
        if (!prepared) {
            const QString statement =
                isKnown
                    ? QStringLiteral("UPDATE %1 SET %2 WHERE alarm = ? AND seq = ?")
                          .arg(quoted(statusTable), assignments.join(QStringLiteral(", ")))
                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (alarm) DO "
                                     "NOTHING")
                          .arg(quoted(statusTable), columnList(statusColumnList, statusColumnCount),
                               placeholders(statusColumnCount));
            if (!query.prepare(statement))
                return failQuery(
                    QStringLiteral("cannot write to alarm journal table '%1'").arg(statusTable),
                    query);
            prepared = true;
        }
        const qint64 before = isKnown ? *stored : 0;
        // The row gets the number of the alarm's last event in this store, or keeps its old one
        // where there is none. With 17 known and new events 20 and 21, the UPDATE sets seq to 21
        // where it is still 17; if another station has made it 19, no row matches.
        QVariantList values = statusValues(status, lastEvents.value(status.alarm(), before));
        if (isKnown) {
            // The assignments leave out the alarm; the WHERE asks for it after them, followed by
            // the sequence number expected.
            values.append(values.takeFirst());
            values.append(before);
        }
        if (!execBound(query, values))
            return failQuery(
                QStringLiteral("cannot write to alarm journal table '%1'").arg(statusTable), query);
        // No row for an UPDATE means that the row has moved on or is gone, for an INSERT that the
        // alarm already has one.
        if (query.numRowsAffected() != 1)
            conflicts->append(status.alarm());
    }
    return true;
}

bool JournalPrivate::writeEvents(const QVector<MAlarmEvent> &events, qint64 first)
{
    // The last argument puts "%1" back into the text, for writeRows to fill with the tuples of
    // each statement.
    const QString statement =
        QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
            .arg(quoted(eventsTable), columnList(eventColumnList, eventColumnCount),
                 QStringLiteral("%1"));
    qint64 written = 0;
    return writeRows(
        eventsTable, statement, eventColumnCount, int(events.size()),
        [&events, first](QSqlQuery &query, int i) {
            // The values follow the order of eventColumnList. Event i gets first + i, the number
            // that store() also gives the caller's event after the commit.
            const MAlarmEvent &event = events.at(i);
            query.addBindValue(first + i);
            query.addBindValue(event.time());
            query.addBindValue(text(event.alarm()));
            query.addBindValue(MAlarmEvent::stateName(event.oldState()));
            query.addBindValue(MAlarmEvent::stateName(event.newState()));
            query.addBindValue(storedValue(event.value()));
            query.addBindValue(text(event.action()));
            query.addBindValue(text(event.user()));
            query.addBindValue(text(event.comment()));
            query.addBindValue(text(event.station()));
        },
        &written);
}

// Splits the rows into statements of at most rowsPerStatement: 23 rows take two of 10, prepared
// once, and one of 3. `bind` must add exactly `columns` values for each row. With no rows nothing
// is run and the result is true. Undoing earlier statements when a later one fails is left to the
// caller's transaction.
bool JournalPrivate::writeRows(const QString &table, const QString &statement, int columns,
                               int count, const std::function<void(QSqlQuery &, int)> &bind,
                               qint64 *affected)
{
    *affected = 0;
    // Full statements of rowsPerStatement rows share one prepared query; the rest is one more.
    QSqlQuery full(database());
    bool fullPrepared = false;
    for (int from = 0; from < count; from += rowsPerStatement) {
        const int rows = std::min(rowsPerStatement, count - from);
        QSqlQuery rest(database());
        QSqlQuery &query = rows == rowsPerStatement ? full : rest;
        if (&query == &rest || !fullPrepared) {
            QStringList tuples;
            for (int i = 0; i < rows; ++i)
                tuples.append(QStringLiteral("(%1)").arg(placeholders(columns)));
            if (!query.prepare(statement.arg(tuples.join(QStringLiteral(", ")))))
                return failQuery(
                    QStringLiteral("cannot write to alarm journal table '%1'").arg(table), query);
            fullPrepared = fullPrepared || &query == &full;
        }
        for (int i = from; i < from + rows; ++i)
            bind(query, i);
        if (!query.exec())
            return failQuery(QStringLiteral("cannot write to alarm journal table '%1'").arg(table),
                             query);
        *affected += std::max(0, query.numRowsAffected());
    }
    return true;
}

// Keeps the journal's own events from being read as news. With 41 seen, own events 42 to 44 just
// move seenSequence to 44. If another station's 42 is still to be read, own events 43 and 44 go to
// ownSequences and seenSequence stays 41, so that 42 is not skipped. A store of statuses alone has
// last = first - 1 and notes nothing.
void JournalPrivate::noteOwnEvents(qint64 first, qint64 last)
{
    if (!isPostgres() || last < first)
        return;
    // Right after what was seen, they are seen; after others' events still to be read, they
    // are left out when those are.
    if (first == seenSequence + 1 && ownSequences.isEmpty()) {
        seenSequence = last;
        return;
    }
    for (qint64 sequence = first; sequence <= last; ++sequence)
        ownSequences.insert(sequence);
}

// Sent inside the transaction: PostgreSQL delivers a notification at commit, so listeners find the
// events already there and a store rolled back tells nobody. The NOTIFY statement takes no bound
// values, hence the function.
bool JournalPrivate::notifyOthers(qint64 last)
{
    if (!isPostgres())
        return true;
    QSqlQuery query(database());
    return (query.prepare(QStringLiteral("SELECT pg_notify(?, ?)")) &&
            execBound(query, {channel, QString::number(last)})) ||
           failQuery(
               QStringLiteral("cannot notify the channel of alarm journal '%1'").arg(eventsTable),
               query);
}

} // namespace alarms
} // namespace kelvora

using namespace kelvora::alarms;

MAlarmJournal::MAlarmJournal(MSqlDataAgent &agent, const QString &eventsTable,
                             const QString &statusTable, QObject *parent)
    : QObject(parent), d(new JournalPrivate(this, agent, eventsTable, statusTable))
{
}

MAlarmJournal::~MAlarmJournal() = default;

QString MAlarmJournal::eventsTable() const
{
    return d->eventsTable;
}

QString MAlarmJournal::statusTable() const
{
    return d->statusTable;
}

QString MAlarmJournal::errorString() const
{
    return d->lastError;
}

// Makes only the tables that are missing and then checks both, so an existing table whose columns
// do not fit still makes it fail. The statements share no transaction: what was made before a
// failure stays.
bool MAlarmJournal::create()
{
    if (!d->database().isOpen())
        return d->fail(QStringLiteral("the alarm journal's agent is not connected to a database"));
    // Tables that exist are left to check(); a CREATE of one would only have PostgreSQL say
    // so on standard error.
    const QStringList existing = d->database().tables();
    QVector<QPair<QString, QString>> statements;
    if (!existing.contains(d->eventsTable)) {
        const QString events = d->quoted(d->eventsTable);
        statements.append(
            {d->eventsTable, createStatement(events, eventColumnList, eventColumnCount)});
        // Serves reads of a span of time, with events of the same time in the order they were
        // stored.
        statements.append({d->eventsTable,
                           QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (t, seq)")
                               .arg(d->quoted(d->eventsTable + QStringLiteral("_time")), events)});
    }
    if (!existing.contains(d->statusTable)) {
        statements.append({d->statusTable, createStatement(d->quoted(d->statusTable),
                                                           statusColumnList, statusColumnCount)});
    }
    QSqlQuery query(d->database());
    for (const auto &[table, statement] : qAsConst(statements)) {
        if (!query.exec(statement))
            return d->failQuery(QStringLiteral("cannot create alarm journal table '%1'").arg(table),
                                query);
    }
    d->checked = false;
    return check();
}

bool MAlarmJournal::check()
{
    d->checked = false;
    return d->ensureChecked();
}

// Events and statuses are stored together or not at all. On false, either `conflicts` names alarms
// whose rows another station changed first, or it is empty and `error` tells the failure. With
// nothing to store it returns true without touching the database.
bool MAlarmJournal::store(QVector<MAlarmEvent> &events, const QVector<MAlarmStatus> &statuses,
                          QStringList *conflicts, QString *error)
{
    conflicts->clear();
    if (events.isEmpty() && statuses.isEmpty())
        return true;
    qint64 first = 0;
    QHash<QString, qint64> lastEvents;
    const bool stored = [&] {
        // No rollback is needed here: the first two run before the transaction, and begin() ends
        // its own when the lock fails.
        if (!d->ensureChecked() || !d->checkEvents(events) || !d->begin())
            return false;
        if (!d->nextSequence(&first)) {
            d->rollBack();
            return false;
        }
        // A later event of the same alarm overwrites the earlier number: with first 20 and events
        // for A, B and A, the map ends with 22 for A and 21 for B.
        for (int i = 0; i < events.size(); ++i)
            lastEvents.insert(events.at(i).alarm(), first + i);
        // Statuses go first, so that a conflict is found before events are written. The rollback
        // also takes back the rows of alarms without a conflict.
        if (!d->writeStatuses(statuses, lastEvents, conflicts) || !conflicts->isEmpty()) {
            d->rollBack();
            return false;
        }
        if (!d->writeEvents(events, first) || !d->notifyOthers(first + events.size() - 1)) {
            d->rollBack();
            return false;
        }
        return d->commit();
    }();
    if (!stored) {
        if (conflicts->isEmpty())
            *error = d->lastError;
        return false;
    }
    // Numbers are handed out only after the commit; after a failed store the events keep the
    // sequence they came with.
    for (int i = 0; i < events.size(); ++i)
        events[i].setSequence(first + i);
    d->noteOwnEvents(first, first + events.size() - 1);
    // `known` changes only now, since a number that was rolled back would make the next UPDATE
    // miss its row. An alarm without an event keeps its number, and a new one without gets 0, as
    // its row did.
    for (const MAlarmStatus &status : statuses)
        d->known.insert(status.alarm(),
                        lastEvents.value(status.alarm(), d->known.value(status.alarm())));
    return true;
}

// Replaces `known` as a whole with the numbers in the rows just read. An alarm whose row is not in
// `known` counts as new, and storing it ends in a conflict if the row exists. On failure the
// caller's vector stays as it was.
bool MAlarmJournal::statuses(QVector<MAlarmStatus> *statuses, QString *error)
{
    QVector<MAlarmStatus> stored;
    QHash<QString, qint64> sequences;
    if (!d->ensureChecked() || !d->readStatuses(&stored, &sequences)) {
        *error = d->lastError;
        return false;
    }
    d->known = sequences;
    *statuses = stored;
    return true;
}

bool MAlarmJournal::sync(MAlarmEngine &engine)
{
    if (engine.store() != this)
        return d->fail(
            QStringLiteral("the engine keeps its events in another store than this journal"));
    // Passes the engine its own current time, not the clock's; the engine's error text becomes
    // this journal's.
    if (!engine.restore(engine.currentTime()))
        return d->fail(engine.errorString());
    return true;
}
