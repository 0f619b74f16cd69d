// kelvora-tool alarms: replays a recorded series of values and operator actions through a
// saved alarm set and prints every change of an alarm's state.
#include "commandline.h"
#include "commands.h"

#include "csvtext.h"
#include "toolfiles.h"

#include <alarms/malarmengine.h>
#include <alarms/malarmset.h>
#include <alarms/malarmstatistics.h>
#include <alarms/malarmstore.h>

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <cstdio>

namespace {

// The rules promised here on row width, empty cells, refusals and the order of values and action
// are carried out by readRow(), act() and replay(), so text and code have to change together.
const char usage[] =
    "usage: kelvora-tool alarms CONFIG.xml --csv VALUES.csv [--summary]\n"
    "Replays the rows of VALUES.csv through the alarm set saved in CONFIG.xml (an\n"
    "AlarmSet element) and prints \"TIME ALARM STATE\" for every change of an alarm's\n"
    "state, timers included, and \"TIME ALARM refused ACTION: REASON\" for an action\n"
    "the alarm refuses. TIME is in ms since 1970 UTC; STATE is one of normal,\n"
    "unacknowledged, acknowledged, returned-unacknowledged, shelved, suppressed and\n"
    "out-of-service.\n"
    "The header row of VALUES.csv names the column time (ms since 1970 UTC, or an ISO\n"
    "date and time, UTC unless it gives an offset), fields the alarms watch or are\n"
    "suppressed by, and optionally action, whose cells are empty or one of\n"
    "  ack ALARM [USER [COMMENT]]   shelve ALARM MS   shelve-once ALARM\n"
    "  unshelve ALARM   out-of-service ALARM   in-service ALARM\n"
    "Rows come in time order; every alarm starts normal at the first row; a field keeps\n"
    "its value until a row changes it (an empty cell keeps it); timers due at or before\n"
    "a row's time fire at their own time before the row; a row's values apply before its\n"
    "action; changes at one moment come in the order of CONFIG.xml.\n"
    "With --summary the performance figures follow the events: activations in all and\n"
    "per alarm, activations per 10-minute window, the flood windows (more than 10), the\n"
    "standing alarms and the chattering ones (3 or more activations within 60 s).\n"
    "A malformed row, an unknown alarm or field, or a time going back is an error\n"
    "naming the line (exit code 1).\n";

// One row of the series, read and checked against the alarm set.
struct Row
{
    // The line as the CSV reader counts it, for error messages.
    int line = 0;
    qint64 time = 0;
    // Field name to cell text, for the non-empty cells only; a field missing here is one the row
    // does not change.
    QVariantHash values;
    QStringList action; // the action's words: name, alarm and its arguments; empty for none
};

// The columns of the series' header.
struct Columns
{
    // -1 means that the header has no such column. readColumns() refuses a header without time,
    // while action may stay at -1.
    int time = -1;
    int action = -1;
    // Column index to field name. The time and action columns are not in it, so readRow() adds
    // them when it works out a row's width.
    QHash<int, QString> fields;
};

// The fields the alarms of `set` watch or are suppressed by.
QSet<QString> fieldsOf(const MAlarmSet &set)
{
    // Several alarms may share a field, which a set holds once. The empty name of an alarm without
    // a suppressing field is left out, or an empty header cell could pass for a known field.
    QSet<QString> fields;
    for (const MAlarmDefinition &a : set.definitions()) {
        fields.insert(a.field());
        if (!a.suppressedBy().isEmpty())
            fields.insert(a.suppressedBy());
    }
    return fields;
}

// Sorts the header cells into `columns`. Both `columns` and `error` have to arrive fresh: the
// result at the end is whether `error` is still empty, so an old message would turn a good header
// into a failure.
bool readColumns(const CsvRecord &header, const MAlarmSet &set, Columns &columns, QString &error)
{
    const QSet<QString> fields = fieldsOf(set);
    QSet<QString> seen;
    for (int c = 0; c < header.cells.size(); ++c) {
        const QString name = header.cells.at(c).trimmed();
        // This covers time and action as well as the fields. As no name comes twice, every header
        // cell has its own place in `columns`, and the width readRow() computes equals the
        // header's.
        if (seen.contains(name)) {
            error = QStringLiteral("column %1 is named twice").arg(csvTextForMessage(name));
            return false;
        }
        seen.insert(name);
        // The two reserved names are tested before the fields, so a column called time or action
        // is never fed to an alarm.
        if (name == QLatin1String("time")) {
            columns.time = c;
        } else if (name == QLatin1String("action")) {
            columns.action = c;
        } else if (fields.contains(name)) {
            columns.fields.insert(c, name);
        } else {
            // A QSet has no fixed order; sorting makes the message the same from run to run.
            QStringList known(fields.cbegin(), fields.cend());
            known.sort();
            error = QStringLiteral("unknown field %1 (the alarms use %2)")
                        .arg(csvTextForMessage(name), known.join(QStringLiteral(", ")));
            return false;
        }
    }
    if (columns.time < 0)
        error = QStringLiteral("the header has no column time");
    return error.isEmpty();
}

// A time in ms since 1970 UTC, or an ISO date and time; false for any other text.
bool readTime(const QString &text, qint64 &time)
{
    bool ok = false;
    // The number is tried first, so "20240101" is that many ms, a little over five and a half
    // hours into 1970, and not a date.
    time = text.toLongLong(&ok);
    if (ok)
        return true;
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        return false;
    // Text without an offset parses as local time. Its date and clock time are relabelled as UTC,
    // not converted, so the result does not depend on the machine's time zone:
    // "2024-05-01T12:00:00" is noon UTC, while "2024-05-01T12:00:00+02:00" skips this step and is
    // 10:00 UTC.
    if (t.timeSpec() == Qt::LocalTime)
        t = QDateTime(t.date(), t.time(), Qt::UTC);
    time = t.toMSecsSinceEpoch();
    return true;
}

// The words of an action cell: its name, the alarm, then the duration of shelve, or the user
// and the comment (the rest of the cell) of ack; an empty list for an empty cell.
bool readAction(const QString &text, const MAlarmSet &set, QStringList &action, QString &error)
{
    // Three single words and then the rest of the cell up to its last non-space: "ack A1 op1 pump
    // is back" gives "ack", "A1", "op1" and "pump is back". The expression is static so that it is
    // built once, not for each row.
    static const QRegularExpression form(
        QStringLiteral("^(\\S+)(?:\\s+(\\S+))?(?:\\s+(\\S+))?(?:\\s+(.*\\S))?\\s*$"));
    // The caller reuses its Row, so the previous row's action has to go; left in place, it would
    // be taken again by a row whose action cell is empty.
    action.clear();
    const QString cell = text.trimmed();
    if (cell.isEmpty())
        return true;
    const QRegularExpressionMatch m = form.match(cell);
    const QString name = m.captured(1);
    const bool ack = name == QLatin1String("ack");
    const bool shelve = name == QLatin1String("shelve");
    const QStringList single = {QStringLiteral("shelve-once"), QStringLiteral("unshelve"),
                                QStringLiteral("out-of-service"), QStringLiteral("in-service")};
    // The name is judged before the form, so that a misspelled action is called unknown and the
    // message about the form can show the right pattern.
    if (!ack && !shelve && !single.contains(name)) {
        error = QStringLiteral("unknown action %1").arg(csvTextForMessage(name));
        return false;
    }
    // Every action needs an alarm. Beyond that, ack takes anything, shelve needs a third word and
    // no fourth, and the others accept neither: "shelve A1" and "unshelve A1 500" both fail here.
    const bool fits = m.hasMatch() && !m.captured(2).isEmpty() &&
                      (ack || (shelve ? !m.captured(3).isEmpty() : m.captured(3).isEmpty())) &&
                      (ack || m.captured(4).isEmpty());
    if (!fits) {
        error = QStringLiteral("action %1 is not of the form %2")
                    .arg(csvTextForMessage(cell), ack ? QStringLiteral("ack ALARM [USER [COMMENT]]")
                                                  : shelve ? QStringLiteral("shelve ALARM MS")
                                                           : name + QStringLiteral(" ALARM"));
        return false;
    }
    if (set.indexOf(m.captured(2)) < 0) {
        error = QStringLiteral("unknown alarm %1").arg(csvTextForMessage(m.captured(2)));
        return false;
    }
    // The number is converted only to check its form; act() converts the text again. A negative
    // duration is a whole number too and goes on to the engine.
    bool ok = true;
    if (shelve)
        m.captured(3).toLongLong(&ok);
    if (!ok) {
        error = QStringLiteral("shelve's duration %1 is not a whole number of ms")
                    .arg(csvTextForMessage(m.captured(3)));
        return false;
    }
    // A list that is not empty has four entries, with empty strings for the words not given, so
    // act() can index 0 to 3 without looking at the size.
    action = QStringList{name, m.captured(2), m.captured(3), m.captured(4)};
    return true;
}

bool readRow(const CsvRecord &record, const Columns &columns, const MAlarmSet &set, Row &row,
             QString &error)
{
    // A record the reader could not split properly carries its own message, and its cells are not
    // looked at.
    if (!record.problem.isEmpty()) {
        error = record.problem;
        return false;
    }
    // One cell for time, one per field and one for action if the header has it:
    // "time,level,action" makes 1 + 1 + 1 = 3. The check also keeps the at() calls below within
    // the record.
    if (record.cells.size() != columns.fields.size() + 1 + int(columns.action >= 0)) {
        error = QStringLiteral("%1 cells where the header has %2")
                    .arg(record.cells.size())
                    .arg(columns.fields.size() + 1 + int(columns.action >= 0));
        return false;
    }
    row.line = record.line;
    const QString time = record.cells.at(columns.time).trimmed();
    if (!readTime(time, row.time)) {
        error = QStringLiteral("time %1 is neither ms since 1970 nor an ISO date and time")
                    .arg(csvTextForMessage(time));
        return false;
    }
    // `row` still holds the previous row's values; they would be sent to the engine again if they
    // stayed.
    row.values.clear();
    for (auto it = columns.fields.cbegin(); it != columns.fields.cend(); ++it) {
        const QString cell = record.cells.at(it.key()).trimmed();
        if (!cell.isEmpty())
            row.values.insert(it.value(), cell);
    }
    // Without an action column, row.action is never filled and stays the empty list it began as.
    return columns.action < 0 ||
           readAction(record.cells.at(columns.action), set, row.action, error);
}

// Takes a row's action; a refusal is printed, as are the events the engine announces.
bool act(MAlarmEngine &engine, const Row &row, QString &error)
{
    // Needs a non-empty action from readAction(), which lets six names through; five are tested
    // here and the last branch is in-service. Each call gets the row's time, so the action happens
    // at the moment the row's values were applied.
    const QStringList &a = row.action;
    const QString &name = a.at(0);
    const QString &alarm = a.at(1);
    bool taken = false;
    if (name == QLatin1String("ack"))
        taken = engine.acknowledge(alarm, row.time, a.at(2), a.at(3));
    else if (name == QLatin1String("shelve"))
        taken = engine.shelve(alarm, a.at(2).toLongLong(), row.time);
    else if (name == QLatin1String("shelve-once"))
        taken = engine.shelveOnce(alarm, row.time);
    else if (name == QLatin1String("unshelve"))
        taken = engine.unshelve(alarm, row.time);
    else if (name == QLatin1String("out-of-service"))
        taken = engine.setOutOfService(alarm, row.time);
    else
        taken = engine.setInService(alarm, row.time);
    if (taken)
        return true;
    // The engine's message tells two kinds of failure apart. One that begins with this alarm's
    // prefix is a refusal: it is printed as part of the replay without the prefix, and the replay
    // goes on. Any other message is passed up as an error and ends the run. The prefix therefore
    // has to match the engine's wording exactly.
    const QString prefix = QStringLiteral("alarm '%1': ").arg(alarm);
    const QString why = engine.errorString();
    if (!why.startsWith(prefix)) {
        error = why;
        return false;
    }
    std::printf("%lld %s refused %s: %s\n", static_cast<long long>(row.time), qPrintable(alarm),
                qPrintable(name), qPrintable(why.mid(prefix.size())));
    return true;
}

void printSummary(const MAlarmEngine &engine)
{
    const MAlarmStatistics s = engine.statistics();
    std::printf("activations %lld\n", static_cast<long long>(s.totalActivations()));
    // Goes by the engine's index, so an alarm that never became active still gets its line.
    for (int i = 0; i < engine.alarmCount(); ++i) {
        const QString name = engine.definition(i).name();
        std::printf("activations %s %lld\n", qPrintable(name),
                    static_cast<long long>(s.activations(name)));
    }
    for (qint64 w : s.windows()) {
        std::printf("window %lld %d\n", static_cast<long long>(w), s.activationsInWindow(w));
    }
    QStringList floods;
    for (qint64 w : s.floodWindows())
        floods.append(QString::number(w));
    // The joined string is a temporary that lives until printf returns, so the pointer from
    // qPrintable holds for the call. It must not be kept in a variable first.
    std::printf("floods %s\n",
                floods.isEmpty() ? "none" : qPrintable(floods.join(QLatin1Char(' '))));
    std::printf("standing %d\n", s.standingCount());
    const QStringList chattering = s.chatteringAlarms();
    std::printf("chattering %s\n",
                chattering.isEmpty() ? "none" : qPrintable(chattering.join(QLatin1Char(' '))));
}

// Replays the series at `csv` through `set`; with a store, the engine keeps its events there
// before they are printed. The return value is the exit code.
int replay(const CommandLine &line, const MAlarmSet &set, const QString &csv, bool summary,
           MAlarmStore *store)
{
    MAlarmEngine engine(set);
    engine.setStore(store);
    // A connection to a lambda without a context object is direct: the events are printed inside
    // the engine call that raises them. That keeps them in order with the refusals act() prints
    // itself.
    QObject::connect(
        &engine, &MAlarmEngine::eventsOccurred, [](const QVector<MAlarmEvent> &events) {
            for (const MAlarmEvent &e : events) {
                // An event that leaves the state as it was is no change and gets no line.
                if (e.oldState() == e.newState())
                    continue;
                std::printf("%lld %s %s\n", static_cast<long long>(e.time()), qPrintable(e.alarm()),
                            qPrintable(MAlarmEvent::stateName(e.newState())));
            }
        });
    const auto failAt = [&](int at, const QString &message) {
        // Standard output may be buffered while the message goes to standard error; flushing first
        // puts the events already replayed ahead of the error when both go to one place.
        std::fflush(stdout);
        return line.fail(QStringLiteral("%1:%2: %3").arg(csv).arg(at).arg(message));
    };
    CsvReader reader(csv);
    CsvRecord record;
    if (!reader.readHeader(record))
        return failAt(reader.failure().line, reader.failure().message);
    Columns columns;
    QString error;
    if (!readColumns(record, set, columns, error))
        return failAt(record.line, error);
    // One Row serves the whole series; readRow() resets its values and action each time.
    Row row;
    while (reader.next(record)) {
        if (!readRow(record, columns, set, row, error))
            return failAt(record.line, error);
        // Only a strictly earlier time is refused, so rows may share a moment, for instance to
        // give two actions at the same ms. The test comes before update(), which takes the row's
        // time.
        if (row.time < engine.currentTime()) {
            return failAt(row.line, QStringLiteral("time %1 is before the previous row's %2")
                                        .arg(row.time)
                                        .arg(engine.currentTime()));
        }
        // The values go in before the action, so the action meets the state they lead to: an ack
        // can answer an alarm raised by its own row.
        if (!engine.update(row.values, row.time))
            return failAt(row.line, engine.errorString());
        if (!row.action.isEmpty() && !act(engine, row, error))
            return failAt(row.line, error);
    }
    // next() gives false at the end of the file and on a failure alike; the message tells which it
    // was.
    if (!reader.failure().message.isEmpty())
        return failAt(reader.failure().line, reader.failure().message);
    // Reached only when every row went through, so a failed replay prints no figures.
    if (summary)
        printSummary(engine);
    std::fflush(stdout);
    return 0;
}

} // namespace

int runAlarms(const QStringList &args)
{
    CommandLine line(QStringLiteral("kelvora-tool alarms"), usage);
    line.addValueOption({QStringLiteral("csv")}, QStringLiteral("VALUES.csv"));
    line.addFlag(QStringLiteral("summary"));
    if (!line.parse(args))
        return line.exitCode();
    const QStringList positional = line.positionalArguments();
    const QString csv = line.value(QStringLiteral("csv"));
    // An absent --csv and an empty one both read as an empty value, and both are refused.
    if (positional.size() != 1 || csv.isEmpty())
        return line.usageError(QStringLiteral("CONFIG.xml and --csv VALUES.csv are needed"));
    const QString config = positional.first();
    QByteArray bytes;
    QString error;
    if (!readToolFile(config, bytes, error))
        return line.fail(error);
    MAlarmSet set;
    // load() sees only the bytes, so the file's name is added to its message here.
    if (!set.load(bytes, &error))
        return line.fail(QStringLiteral("%1: %2").arg(config, error));
    return replay(line, set, csv, line.isSet(QStringLiteral("summary")), nullptr);
}
