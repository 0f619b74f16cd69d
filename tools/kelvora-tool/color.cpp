// kelvora-tool color: evaluates a saved color decision for the field values given.
#include "commandline.h"
#include "commands.h"

#include "csvcolumns.h"
#include "csvrows.h"
#include "sqlsource.h"
#include "toolfiles.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"
#include "decision/mcolordecision.h"
#include "decision/mcolordecisionitem.h"

#include <QDataStream>
#include <QDomDocument>
#include <cstdio>

namespace {

const char usage[] =
    "usage: kelvora-tool color [--stream] FILE NAME=VALUE...\n"
    "       kelvora-tool color [--stream] FILE --csv VALUES.csv\n"
    "       kelvora-tool color [--stream] FILE --sql CONNECTION --query SELECT\n"
    "Reads a saved color decision from FILE (XML; with --stream a binary stream at\n"
    "Qt 4.8), sets each named field of its record to VALUE and prints the color name\n"
    "of the first rule that holds, or \"no rule holds\". A rule that holds and flashes\n"
    "is reported on a line of its own. VALUE is an integer, a decimal number, true or\n"
    "false. Fields not named keep the value stored in FILE.\n"
    "With --csv, each row of VALUES.csv (a header row of field names, then one row of\n"
    "values per line) is evaluated in turn and printed as \"LINE: COLOR\". A header\n"
    "cell that names no field of the decision is an error. Malformed rows are\n"
    "reported with their line number and skipped; the exit code is 1 when a row was\n"
    "skipped.\n"
    "With --sql, each row that the SELECT gives on the database CONNECTION is evaluated\n"
    "in turn and printed as \"ROW: COLOR\", rows counted from 1; a result column that\n"
    "names no field of the decision is an error, and so is a value that does not\n"
    "convert to its field (naming its row and column). CONNECTION is an SQLite file\n"
    "(which must exist; it is opened read-only), or\n"
    "postgresql://USER@HOST:PORT/DATABASE (?host=SOCKETDIR for a local socket), read in\n"
    "read-only transactions; the password comes from the text, PGPASSWORD or the\n"
    "password file and is never shown. The query is one SELECT or VALUES statement.\n"
    "Connecting waits at most 3 s (connect_timeout=SECONDS in the text to change it).\n"
    "A rule that holds but has an empty or invalid color is an error (exit code 1).\n";

// The parsed arguments. An empty string means that the option was not given, so "--csv=" counts as
// no --csv.
struct Options
{
    bool stream = false;
    QString file;
    QString csv;
    QString sql;
    QString query;
    QStringList assignments;
};

// The options of the usage: FILE, then NAME=VALUE pairs or one source of rows.
void declareOptions(CommandLine &line)
{
    line.addFlag(QStringLiteral("stream"));
    line.addValueOption({QStringLiteral("csv")}, QStringLiteral("VALUES.csv"));
    line.addValueOption({QStringLiteral("sql")}, QStringLiteral("CONNECTION"));
    line.addValueOption({QStringLiteral("query")}, QStringLiteral("SELECT"));
}

// False, with a message, when the arguments are not of the usage's form.
bool readOptions(const CommandLine &line, Options &options, QString &error)
{
    options.stream = line.isSet(QStringLiteral("stream"));
    options.csv = line.value(QStringLiteral("csv"));
    options.sql = line.value(QStringLiteral("sql"));
    options.query = line.value(QStringLiteral("query"));
    // The positional arguments all land here first, then FILE is taken off the front: "d.xml a=1
    // b=2" leaves "a=1" and "b=2". An empty list has no first element to take, hence the test.
    options.assignments = line.positionalArguments();
    if (!options.assignments.isEmpty())
        options.file = options.assignments.takeFirst();
    if (options.file.isEmpty())
        error = QStringLiteral("no FILE given");
    // From here on each check runs only while `error` is empty, so the first message stands.
    // `error` has to be empty on entry too, since the result depends on it. This pair has its own
    // wording, ahead of the general count.
    if (error.isEmpty() && !options.csv.isEmpty() && !options.assignments.isEmpty())
        error = QStringLiteral("give either NAME=VALUE pairs or --csv, not both");
    // No source at all is allowed: the decision is then evaluated with the values stored in FILE.
    // --csv together with --sql counts 2 and is refused.
    const int sources = int(!options.csv.isEmpty()) + int(!options.sql.isEmpty()) +
                        int(!options.assignments.isEmpty());
    if (error.isEmpty() && sources > 1)
        error = QStringLiteral("give one of NAME=VALUE pairs, --csv and --sql");
    // The two sides differ exactly when one of the options is given without the other.
    if (error.isEmpty() && options.sql.isEmpty() != options.query.isEmpty())
        error = QStringLiteral("--sql and --query go together");
    return error.isEmpty();
}

bool readXml(const QString &path, MColorDecision &d, QString &error)
{
    QDomDocument doc;
    if (!readToolXmlRoot(path, d.TagName(), QStringLiteral("color decision"), doc, error))
        return false;
    QDomElement root = doc.documentElement();
    d.ReadXml(&root);
    return true;
}

bool readStream(const QString &path, MColorDecision &d, QString &error)
{
    QByteArray bytes;
    if (!readToolFile(path, bytes, error))
        return false;
    QDataStream s(bytes);
    // QDataStream's layout of many types depends on the version, which otherwise follows the Qt in
    // use. It has to be set before ReadData() takes its first byte.
    s.setVersion(QDataStream::Qt_4_8);
    d.ReadData(0, &s);
    // Both tests are needed: reading past the end or bad data shows in the status, whereas a file
    // with something after the decision leaves the status Ok and is noticed only by atEnd().
    if (s.status() == QDataStream::Ok && s.atEnd())
        return true;
    error = QStringLiteral("%1: not a saved color decision stream (%2)")
                .arg(path, s.status() == QDataStream::Ok ? QStringLiteral("bytes left over")
                                                         : QStringLiteral("truncated or damaged"));
    return false;
}

bool readDecision(const Options &options, MColorDecision &d, QString &error)
{
    return options.stream ? readStream(options.file, d, error) : readXml(options.file, d, error);
}

// An integer, a decimal number, true or false; an invalid variant otherwise.
QVariant parseValue(const QString &text)
{
    bool ok = false;
    // The order decides the type: "5" becomes an integer, while "5.0" and "1e3" fail here and
    // become doubles. So does a whole number too large for 64 bits. The words true and false are
    // matched in lower case only.
    const qlonglong n = text.toLongLong(&ok);
    if (ok)
        return n;
    const double x = text.toDouble(&ok);
    if (ok)
        return x;
    if (text == QLatin1String("true") || text == QLatin1String("false"))
        return text == QLatin1String("true");
    return QVariant();
}

bool setValue(MColorDecision &d, const QString &assignment, QString &error)
{
    const auto eq = assignment.indexOf(QLatin1Char('='));
    // -1 means no '=' at all and 0 an empty name, as in "=5". Only the first '=' splits, so a
    // later one belongs to the value.
    if (eq <= 0) {
        error = QStringLiteral("expected NAME=VALUE, got '%1'").arg(assignment);
        return false;
    }
    const QString name = assignment.left(eq);
    const QString text = assignment.mid(eq + 1);
    MDataSet *data = d.GetData();
    // The name is looked up before the value is parsed, so an argument wrong in both is reported
    // for its field.
    if (data->DataType().FieldIndex(name) < 0) {
        error = QStringLiteral("unknown field '%1' (the decision tests: %2)")
                    .arg(name, fieldNameList(data->DataType()));
        return false;
    }
    MDataFieldValue value(parseValue(text));
    if (!value.value.isValid()) {
        error = QStringLiteral("value '%1' of field '%2' is not an integer, a decimal number, "
                               "true or false")
                    .arg(text, name);
        return false;
    }
    data->SetFieldValue(value, name, 0);
    return true;
}

// The list position, from 1, of `item` in the decision.
int ruleNumber(MColorDecision &d, const MDecisionItem *item)
{
    // Compares addresses, not contents, so two rules that read alike keep their own numbers. An
    // item that is not in the list gives 0.
    for (int i = 0; i < d.DecisionNum(); ++i) {
        if (d.DecisionAt(i) == item)
            return i + 1;
    }
    return 0;
}

// The color of the first rule that holds, or "no rule holds"; the flashing rule, if any.
// False, with `error` naming the rule and its color text, when the rule that holds has no
// valid color.
bool resultText(MColorDecision &d, const QString &flashSeparator, QString &text, QString &error)
{
    // The cast gives null for a null item and for one of another type, and both come out as "no
    // rule holds".
    auto *right = dynamic_cast<MColorDecisionItem *>(d.GetRightItem());
    // Tested before any text is built, so a rule without a usable color ends as an error and not
    // as a color line. The message quotes the stored text, since that is what has to be corrected
    // in the file.
    if (right && !right->GetColor().isValid()) {
        const QString color = right->GetValue().toString();
        error = QStringLiteral("rule %1 (%2) holds, but its color %3 is %4")
                    .arg(QString::number(ruleNumber(d, right)), right->GetExpDesc(true),
                         csvTextForMessage(color),
                         color.isEmpty() ? QStringLiteral("empty")
                                         : QStringLiteral("not a color name"));
        return false;
    }
    text = right ? right->GetColor().name() : QStringLiteral("no rule holds");
    // The flashing rule is looked up apart from the one that gives the color and is reported even
    // when no rule holds. The separator sets the layout: "; " keeps a row's result on one line,
    // "\n" gives the flashing rule a line of its own.
    auto *flashing = dynamic_cast<MColorDecisionItem *>(d.GetFlashItem());
    if (d.IsFlash() && flashing)
        text += flashSeparator + QStringLiteral("flashing: ") + flashing->GetExpDesc(true);
    return true;
}

// Uses fail() for its message alone and drops the exit code it returns; the run goes on, and
// runRows() settles the code at the end.
void reportRow(const CommandLine &line, const QString &csv, const CsvProblem &p)
{
    line.fail(QStringLiteral("%1:%2: %3").arg(csv, QString::number(p.line), p.message));
}

// Evaluates the decision for every row of the CSV file, one output line per row.
int runRows(const CommandLine &commandLine, MColorDecision &d, const QString &csv)
{
    int rowsWithoutColor = 0;
    // The rows are read into the decision's own record, so resultText() needs only `d` to evaluate
    // the current one. The first callback gets the line of each row that was read, the second each
    // problem.
    const CsvRowsResult r = fillRecordFromCsvRows(
        *d.GetData(), csv,
        [&](int line) {
            QString text;
            QString error;
            if (resultText(d, QStringLiteral("; "), text, error)) {
                std::printf("%d: %s\n", line, qPrintable(text));
            } else {
                ++rowsWithoutColor;
                reportRow(commandLine, csv, {line, error});
            }
        },
        [&](const CsvProblem &p) { reportRow(commandLine, csv, p); });
    // 0 needs a file that was readable, read to its end and without skipped rows, and a usable
    // result for each row. One bad row makes the exit code 1 though the others were printed.
    const bool complete = r.readable && !r.stopped && r.rowsSkipped == 0;
    return complete && rowsWithoutColor == 0 ? 0 : 1;
}

// Evaluates the decision for every row the query gives, one output line per row as the row
// arrives.
int runSqlRows(const CommandLine &line, MColorDecision &d, const QString &connection,
               const QString &query)
{
    // The rows arrive in fields of the decision's names and value types; the decision's own
    // table name is not the database's.
    MDataSet *record = d.GetData();
    MDataSet rows;
    MDataType &columns = rows.DataType();
    // Fields are added in the record's order, so index f names the same field in both sets; the
    // copy in the callback below relies on that.
    for (int f = 0; f < record->DataType().FieldNum(); ++f) {
        auto *field = new MDataFieldType;
        field->name = record->DataType().FieldAt(f)->name;
        field->valueTypeId = record->DataType().FieldAt(f)->valueTypeId;
        columns.AddField(field);
    }
    int rowsWithoutColor = 0;
    QString error;
    const bool read = readSqlRows(
        connection, query, rows,
        [&](int row) {
            for (int f = 0; f < columns.FieldNum(); ++f) {
                MDataFieldValue value = rows.GetFieldValueByIndex(f, 0);
                // A value not marked as changed is not copied, and the record keeps what it held
                // in that field.
                if (value.changed)
                    record->SetFieldValueByIndex(value, f, 0);
            }
            QString text;
            QString why;
            if (resultText(d, QStringLiteral("; "), text, why)) {
                std::printf("%d: %s\n", row, qPrintable(text));
            } else {
                // A rule without a usable color does not stop the query: the row is reported and
                // counted, and the next one is still evaluated.
                ++rowsWithoutColor;
                line.fail(QStringLiteral("row %1: %2").arg(QString::number(row), why));
            }
        },
        error);
    // Rows are printed as they arrive, so some may be waiting in the buffer when the query fails;
    // they go out before the error message.
    std::fflush(stdout);
    if (!read)
        return line.fail(error);
    return rowsWithoutColor == 0 ? 0 : 1;
}

} // namespace

int runColor(const QStringList &args)
{
    CommandLine line(QStringLiteral("kelvora-tool color"), usage);
    declareOptions(line);
    if (!line.parse(args))
        return line.exitCode();
    Options options;
    QString error;
    if (!readOptions(line, options, error))
        return line.usageError(error);
    MColorDecision d;
    if (!readDecision(options, d, error))
        return line.fail(error);
    // Done once, after loading and before the first evaluation, for all three ways of giving
    // values.
    d.UpdateGroupItems();
    // readOptions() lets at most one source through, so the order of these tests does not matter.
    if (!options.csv.isEmpty())
        return runRows(line, d, options.csv);
    if (!options.sql.isEmpty())
        return runSqlRows(line, d, options.sql, options.query);
    // Every pair is applied before the decision is evaluated, so a bad one ends the run with no
    // color printed. Without pairs the loop does nothing and the stored values are used.
    for (const QString &assignment : qAsConst(options.assignments)) {
        if (!setValue(d, assignment, error))
            return line.fail(error);
    }
    QString text;
    if (!resultText(d, QStringLiteral("\n"), text, error))
        return line.fail(error);
    std::puts(qPrintable(text));
    return 0;
}
