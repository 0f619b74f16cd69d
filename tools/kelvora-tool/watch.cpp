// kelvora-tool watch: the color a saved decision gives for the live values of a Modbus device.
#include "commandline.h"
#include "commands.h"

#include "toolfiles.h"

#include "internal/printabletext_p.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"
#include "decision/mcolordecision.h"
#include "decision/mcolordecisionitem.h"
#include "modbus/mmodbusagent.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>
#include <QTimer>
#include <cstdio>

namespace {

using kelvora::internal::printable;

const char usage[] =
    "usage: kelvora-tool watch DECISION.xml --modbus HOST:PORT --map MAP.xml\n"
    "                          [--interval MS] [--count N] [--duration MS]\n"
    "Reads a saved color decision from DECISION.xml and a register map from MAP.xml,\n"
    "polls the Modbus TCP device at HOST:PORT for the map's tags every MS milliseconds\n"
    "(--interval, 500 by default), sets the decision's fields to the tags of the same\n"
    "names and prints a line, starting with the time (UTC), each time the result changes:\n"
    "  the color of the first rule that holds, or \"no rule holds\", followed by\n"
    "    \"; flashing: RULE\" while a flashing rule holds;\n"
    "  \"stale: FIELD (REASON)\" or \"bad: FIELD (REASON)\" while a field's value is\n"
    "    old or was refused by the device (no color is shown from such values);\n"
    "  \"link lost: REASON\" when the connection drops or cannot be opened (connection\n"
    "    refused, host not found, timeout after N ms, a malformed reply and what was\n"
    "    wrong with it); the link is opened again by itself.\n"
    "Runs until interrupted, or until N lines were printed (--count) or MS milliseconds\n"
    "passed (--duration); then the exit code is 0. Every field of the decision must be a\n"
    "tag of the map. Bad files, an invalid map, a field without a tag or a HOST:PORT\n"
    "of another form exit with 1.\n";

// Zero for the count or the duration means no limit. readNumber refuses a zero that the user
// gives, so it can only come from an option left out.
struct Options
{
    QString decision;
    QString modbus;
    QString map;
    int interval = 500;
    int count = 0;
    int duration = 0;
};

void declareOptions(CommandLine &line)
{
    line.addValueOption({QStringLiteral("modbus")}, QStringLiteral("HOST:PORT"));
    line.addValueOption({QStringLiteral("map")}, QStringLiteral("MAP.xml"));
    line.addValueOption({QStringLiteral("interval")}, QStringLiteral("MS"));
    line.addValueOption({QStringLiteral("count")}, QStringLiteral("N"));
    line.addValueOption({QStringLiteral("duration")}, QStringLiteral("MS"));
}

// Sets `number` to the value of the option `name`, when it was given; false, with a message,
// for a value that is not a positive number.
bool readNumber(const CommandLine &line, const QString &name, int &number, QString &error)
{
    // Leaving the number alone keeps the default from Options.
    if (!line.isSet(name))
        return true;
    const QString value = line.value(name);
    bool ok = false;
    // The number is overwritten even when the text is bad, so the caller must stop on false. A
    // value too large for int, such as 2147483648, fails like any other bad text.
    number = value.toInt(&ok);
    if (ok && number > 0)
        return true;
    error = QStringLiteral("--%1: '%2' is not a positive number").arg(name, value);
    return false;
}

// False, with a message, when the arguments are not of the usage's form.
bool readOptions(const CommandLine &line, Options &options, QString &error)
{
    options.modbus = line.value(QStringLiteral("modbus"));
    options.map = line.value(QStringLiteral("map"));
    if (!readNumber(line, QStringLiteral("interval"), options.interval, error) ||
        !readNumber(line, QStringLiteral("count"), options.count, error) ||
        !readNumber(line, QStringLiteral("duration"), options.duration, error))
        return false;
    const QStringList decisions = line.positionalArguments();
    if (decisions.size() > 1) {
        error = QStringLiteral("more than one DECISION.xml given");
        return false;
    }
    options.decision = decisions.value(0);
    if (options.decision.isEmpty() || options.modbus.isEmpty() || options.map.isEmpty()) {
        error = QStringLiteral("DECISION.xml, --modbus and --map are all needed");
        return false;
    }
    return true;
}

// The expected root tag comes from the decision itself, so another kind of saved file is refused
// before ReadXml runs. UpdateGroupItems follows ReadXml so that it works on the loaded decision.
bool readDecision(const QString &path, MColorDecision &d, QString &error)
{
    QDomDocument doc;
    if (!readToolXmlRoot(path, d.TagName(), QStringLiteral("color decision"), doc, error))
        return false;
    QDomElement root = doc.documentElement();
    d.ReadXml(&root);
    d.UpdateGroupItems();
    return true;
}

bool readMap(const QString &path, MModbusMap &map, QString &error)
{
    QByteArray bytes;
    if (!readToolFile(path, bytes, error))
        return false;
    if (map.load(bytes, &error))
        return true;
    // The map's own message does not have to name the file, so the path is put before it here. The
    // old text is read in full before the error is assigned.
    error = QStringLiteral("%1: %2").arg(path, printable(error));
    return false;
}

// The names of the decision's fields, each of which must be a tag of the map.
bool decisionFields(MColorDecision &d, const MModbusMap &map, const QString &mapPath,
                    QStringList &fields, QString &error)
{
    // Collected once, so that each field needs only a lookup instead of a walk through the tags.
    QSet<QString> tags;
    tags.reserve(int(map.tags().size()));
    for (const MModbusTag &tag : map.tags())
        tags.insert(tag.name());
    MDataType &type = d.GetData()->DataType();
    for (int i = 0; i < type.FieldNum(); ++i) {
        const QString name = type.FieldAt(i)->name;
        if (!tags.contains(name)) {
            error = QStringLiteral("field '%1' of the decision is not a tag of %2")
                        .arg(printable(name), mapPath);
            return false;
        }
        // The names keep the order of the decision's fields. After a failure the list holds only
        // those checked so far, and runWatch then ends without using it.
        fields.append(name);
    }
    return true;
}

// What the decision shows for the agent's latest values.
QString resultText(MColorDecision &d, const MModbusAgent &agent, const QStringList &fields)
{
    // One field whose quality is not Good is enough to withhold the color. Each such field is
    // listed, so two of them give "stale: A (REASON); bad: B (REASON)".
    QStringList untrusted;
    for (const QString &name : fields) {
        const MModbusTagStatus s = agent.status(name);
        if (s.quality() != MModbusTagStatus::Good) {
            untrusted.append(
                QStringLiteral("%1: %2 (%3)")
                    .arg(MModbusTagStatus::qualityName(s.quality()), name, s.reason()));
        }
    }
    if (!untrusted.isEmpty())
        return untrusted.join(QStringLiteral("; "));
    // The cast gives null both when there is no item and when the item is not a color decision
    // item; either way the text is "no rule holds". A valid color prints in the form "#ff0000".
    auto *right = dynamic_cast<MColorDecisionItem *>(d.GetRightItem());
    QString text = !right                        ? QStringLiteral("no rule holds")
                   : right->GetColor().isValid() ? right->GetColor().name()
                                                 : QStringLiteral("a rule without a valid color");
    // The flashing rule is separate from the rule that gives the color, so it can also follow "no
    // rule holds".
    auto *flashing = dynamic_cast<MColorDecisionItem *>(d.GetFlashItem());
    if (d.IsFlash() && flashing)
        text += QStringLiteral("; flashing: ") + flashing->GetExpDesc(true);
    return text;
}

// Prints each new text with the time, and stops the event loop after `count` lines.
class Printer
{
public:
    explicit Printer(int count) : count(count) {}

    // Compares the text before the time is added, since with the time nearly every poll would look
    // like a change. Only the previous text is remembered: a result that returns after a different
    // one is printed again.
    void show(const QString &text)
    {
        if (text == last)
            return;
        last = text;
        const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        std::printf("%s %s\n", qPrintable(time), qPrintable(printable(text)));
        // Standard output is usually buffered in blocks when it goes to a pipe or a file; flushing
        // lets a reader see each change when it happens.
        std::fflush(stdout);
        // With a count of 2 the first line makes printed 1 and the second makes it 2, which ends
        // the loop. With a count of 0 the first test fails and nothing is counted.
        if (count > 0 && ++printed >= count)
            QCoreApplication::exit(0);
    }

private:
    int count;
    int printed = 0;
    QString last;
};

} // namespace

// Sets everything up first, then leaves the work to the event loop: each poll or link change calls
// a handler that gives the printer a text. The handlers hold references to local variables here,
// which is sound because exec() returns before those go away.
int runWatch(const QStringList &args)
{
    CommandLine line(QStringLiteral("kelvora-tool watch"), usage);
    declareOptions(line);
    if (!line.parse(args))
        return line.exitCode();
    Options options;
    QString error;
    if (!readOptions(line, options, error))
        return line.usageError(error);
    MColorDecision d;
    MModbusMap map;
    QStringList fields;
    // The order matters: decisionFields compares the decision with the map, so both must be
    // loaded, and each step runs only if the one before it succeeded.
    if (!readDecision(options.decision, d, error) || !readMap(options.map, map, error) ||
        !decisionFields(d, map, options.map, fields, error))
        return line.fail(error);

    // The printer outlives the agent, whose handlers use it.
    Printer printer(options.count);
    MModbusAgent agent(map);
    agent.setPollInterval(options.interval);
    // A failure here ends the command, whereas a link that goes down later only prints a line and
    // the loop runs on.
    if (!agent.Connect(options.modbus))
        return line.fail(agent.errorString());
    // While the link is down its loss is the line to show, not each tag's copy of it.
    QObject::connect(&agent, &MModbusAgent::polled, [&] {
        if (!agent.isLinked())
            return;
        // The new values must be in the decision's data before resultText asks which rule holds.
        agent.QueryData(QString(), fields, *d.GetData());
        printer.show(resultText(d, agent, fields));
    });
    QObject::connect(&agent, &MModbusAgent::linkChanged, [&](bool up, const QString &reason) {
        // Only the loss is printed. When the link is back, the next poll shows the result, which
        // differs from the loss line and so is printed even if it is the same as before the loss.
        if (!up)
            printer.show(QStringLiteral("link lost: ") + reason);
    });
    // The time runs from here, after the setup, and no timer is started for a duration of 0.
    if (options.duration > 0)
        QTimer::singleShot(options.duration, [] { QCoreApplication::exit(0); });
    // Returns the code passed to exit(), which is 0 both for the line count and for the duration.
    return QCoreApplication::exec();
}
