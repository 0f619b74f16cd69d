/*
 * Holds a list of alarm definitions and converts it to and from XML. On load the bytes become a
 * DOM tree, readSet() walks its children, readAlarm() parses each one and definitionProblem()
 * checks the result, and the list replaces the old one only when every alarm passed. Saving runs
 * the other way: validate() first, then writeXml() builds the tree that is serialised. Reading and
 * validate() apply the same rules in definitionProblem(), and both add the check for repeated
 * names, which needs the whole list.
 */
#include "alarms/malarmset.h"

#include "datamodel/mxmldocument.h"
#include "internal/xmlattributes_p.h"

#include <QDomDocument>
#include <QDomElement>
#include <QSet>
#include <QSharedData>
#include <QStringList>
#include <cmath>

namespace kelvora::alarms {

// The payload that copies of a set share. QSharedData supplies the reference count, and a
// non-const access through the pointer in MAlarmSet clones this object first when another set
// still uses it.
class SetData : public QSharedData
{
public:
    QVector<MAlarmDefinition> definitions;
};

} // namespace kelvora::alarms

namespace {

using kelvora::internal::AttributeReader;
using kelvora::internal::elementLine;
using kelvora::internal::numberText;
using kelvora::internal::unknownAttributes;

// The complete list of attributes an Alarm element may carry. One added to readAlarm() and
// writeXml() must be added here too, or reading refuses the sets that writeXml() produced.
const QStringList &alarmAttributes()
{
    static const QStringList names = {
        QStringLiteral("Name"),     QStringLiteral("Field"),       QStringLiteral("Kind"),
        QStringLiteral("Limit"),    QStringLiteral("Deadband"),    QStringLiteral("OnDelay"),
        QStringLiteral("OffDelay"), QStringLiteral("Priority"),    QStringLiteral("Message"),
        QStringLiteral("Area"),     QStringLiteral("SuppressedBy")};
    return names;
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString alarmError(const QString &name, const QString &what)
{
    // Both texts go in with one arg() call, so a name that contains a place marker stays intact:
    // "P%2" with "Field is empty" gives "alarm 'P%2': Field is empty". Chained calls would replace
    // the marker inside the name as well.
    return QStringLiteral("alarm '%1': %2").arg(name, what);
}

// The rules a definition obeys on its own; an empty text when it does.
QString definitionProblem(const MAlarmDefinition &a)
{
    // The name comes first because every later message quotes it.
    if (a.name().isEmpty())
        return QStringLiteral("an alarm has no Name");
    if (a.field().isEmpty())
        return alarmError(a.name(), QStringLiteral("Field is empty"));
    // A kind can hold an integer that matches no enumerator; the lack of a name for it is the
    // test.
    if (MAlarmDefinition::kindName(a.kind()).isEmpty())
        return alarmError(a.name(), QStringLiteral("Kind %1 is unknown").arg(int(a.kind())));
    if (!std::isfinite(a.limit()))
        return alarmError(a.name(), QStringLiteral("Limit must be a finite number"));
    // The sign test alone would let NaN through, since NaN < 0.0 is false.
    if (!std::isfinite(a.deadband()) || a.deadband() < 0.0)
        return alarmError(a.name(),
                          QStringLiteral("Deadband must be a finite number of 0 or more"));
    if (a.onDelay() < 0)
        return alarmError(a.name(), QStringLiteral("OnDelay %1 is negative").arg(a.onDelay()));
    if (a.offDelay() < 0)
        return alarmError(a.name(), QStringLiteral("OffDelay %1 is negative").arg(a.offDelay()));
    if (a.priority() < 1 || a.priority() > 4)
        return alarmError(a.name(),
                          QStringLiteral("Priority %1 is outside 1 to 4").arg(a.priority()));
    if (!a.suppressedBy().isEmpty() && a.suppressedBy() == a.field())
        return alarmError(a.name(),
                          QStringLiteral("SuppressedBy names its own Field '%1'").arg(a.field()));
    return QString();
}

// A problem of an alarm's attributes, named after the alarm.
QString problemOf(const MAlarmDefinition &alarm, const QString &what)
{
    return alarmError(alarm.name(), what);
}

// Reads the attributes of one Alarm element into `alarm`; an empty text when they all parse.
QString readAlarm(const QDomElement &element, MAlarmDefinition &alarm)
{
    // A missing attribute reads as an empty string, so an absent Name and an empty one are refused
    // alike.
    alarm.setName(element.attribute(QStringLiteral("Name")));
    if (alarm.name().isEmpty())
        return QStringLiteral("an Alarm element has no Name");
    // Checked ahead of the values, so that a misspelt required attribute is reported under the
    // name it was given and not as a missing one.
    const QString unknown = unknownAttributes(element, alarmAttributes());
    if (!unknown.isEmpty())
        return alarmError(alarm.name(), unknown);
    // The reader words its problems through problemOf(), which quotes the alarm's name, so the
    // name has to be set by now.
    AttributeReader<MAlarmDefinition> reader(element, alarm, problemOf);
    alarm.setField(reader.text("Field", true));
    reader.readEnum("Kind", MAlarmDefinition::kindFromName, &MAlarmDefinition::setKind, true,
                    QStringLiteral("is none of HighHigh, High, Low, LowLow"));
    reader.readDouble("Limit", &MAlarmDefinition::setLimit, true);
    reader.readDouble("Deadband", &MAlarmDefinition::setDeadband, false);
    reader.readDelay("OnDelay", &MAlarmDefinition::setOnDelay);
    reader.readDelay("OffDelay", &MAlarmDefinition::setOffDelay);
    reader.readInt("Priority", &MAlarmDefinition::setPriority, false);
    alarm.setMessage(reader.text("Message", false));
    alarm.setArea(reader.text("Area", false));
    alarm.setSuppressedBy(reader.text("SuppressedBy", false));
    // The reads above do not stop at a failure; the outcome is asked for once, here. When it is
    // not empty, `alarm` may be partly filled and the caller must drop it.
    return reader.problem();
}

// MAlarmSet::readXml into `set`. For a refused Alarm element `ordinal` is set to its place
// among the children (from 1), so that a caller holding the bytes can name the line.
bool readSet(const QDomElement &element, MAlarmSet &set, QString *error, int *ordinal)
{
    const QString root = MAlarmSet::tagName();
    // Emptied before any check, so each failing return below leaves an empty set and not the
    // previous one.
    set = MAlarmSet();
    *ordinal = 0;
    if (element.tagName() != root) {
        setError(error,
                 QStringLiteral("expected an %1 element, found '%2'").arg(root, element.tagName()));
        return false;
    }
    const QString rootProblem = unknownAttributes(element, QStringList());
    if (!rootProblem.isEmpty()) {
        setError(error, QStringLiteral("%1: %2").arg(root, rootProblem));
        return false;
    }
    // Alarms are collected apart from `set`: when the third of five is refused, the first two are
    // not left behind in it.
    MAlarmSet candidate;
    QSet<QString> names;
    int at = 0;
    // Only elements are visited, so comments and text between them do not count towards the
    // ordinal. An element with a wrong tag does: Alarm, Alarm, Foo is refused with ordinal 3.
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        ++at;
        MAlarmDefinition alarm;
        QString problem;
        if (e.tagName() != QLatin1String("Alarm"))
            problem =
                QStringLiteral("an element '%1' where only Alarm is allowed").arg(e.tagName());
        else
            problem = readAlarm(e, alarm);
        // Each check runs only while no problem is known, so the first one is reported and a
        // half-read alarm never reaches the rules.
        if (problem.isEmpty())
            problem = definitionProblem(alarm);
        if (problem.isEmpty() && names.contains(alarm.name()))
            problem = alarmError(alarm.name(), QStringLiteral("Name is used by another alarm"));
        if (!problem.isEmpty()) {
            *ordinal = at;
            setError(error, problem);
            return false;
        }
        names.insert(alarm.name());
        candidate.append(alarm);
    }
    set = candidate;
    return true;
}

} // namespace

// A new set gets its own empty payload at once, so the other methods can use `d` without a null
// test.
MAlarmSet::MAlarmSet() : d(new kelvora::alarms::SetData) {}

MAlarmSet::MAlarmSet(const MAlarmSet &other) = default;

MAlarmSet &MAlarmSet::operator=(const MAlarmSet &other) = default;

MAlarmSet::MAlarmSet(MAlarmSet &&other) noexcept = default;

MAlarmSet &MAlarmSet::operator=(MAlarmSet &&other) noexcept = default;

MAlarmSet::~MAlarmSet() = default;

bool MAlarmSet::operator==(const MAlarmSet &other) const
{
    // The first comparison is of pointers: copies that still share their payload are equal without
    // comparing definitions.
    return d == other.d || d->definitions == other.d->definitions;
}

QVector<MAlarmDefinition> MAlarmSet::definitions() const
{
    return d->definitions;
}

void MAlarmSet::setDefinitions(const QVector<MAlarmDefinition> &definitions)
{
    // This access detaches, so sets copied from this one earlier keep their old definitions.
    d->definitions = definitions;
}

void MAlarmSet::append(const MAlarmDefinition &definition)
{
    d->definitions.append(definition);
}

int MAlarmSet::count() const
{
    return int(d->definitions.size());
}

// A linear search with exact, case-sensitive comparison. append() accepts repeated names, so in an
// unvalidated set this finds the first of them.
int MAlarmSet::indexOf(const QString &name) const
{
    for (int i = 0; i < d->definitions.size(); ++i) {
        if (d->definitions.at(i).name() == name)
            return i;
    }
    return -1;
}

bool MAlarmSet::validate(QString *error) const
{
    QSet<QString> names;
    for (const MAlarmDefinition &alarm : qAsConst(d->definitions)) {
        QString problem = definitionProblem(alarm);
        if (problem.isEmpty() && names.contains(alarm.name()))
            problem = alarmError(alarm.name(), QStringLiteral("Name is used by another alarm"));
        if (!problem.isEmpty()) {
            setError(error, problem);
            return false;
        }
        names.insert(alarm.name());
    }
    // Success clears an old message, whereas readSet() leaves `error` as it was.
    setError(error, QString());
    return true;
}

bool MAlarmSet::readXml(const QDomElement &element, QString *error)
{
    // The ordinal is dropped, as there are no bytes here in which to find a line.
    int ordinal = 0;
    return readSet(element, *this, error, &ordinal);
}

// Adds to the children already present and checks nothing. Called twice on one element it writes
// every alarm twice, which readXml() then refuses for the repeated name.
void MAlarmSet::writeXml(QDomElement *element) const
{
    if (!element)
        return;
    QDomDocument doc = element->ownerDocument();
    for (const MAlarmDefinition &a : qAsConst(d->definitions)) {
        QDomElement e = doc.createElement(QStringLiteral("Alarm"));
        e.setAttribute(QStringLiteral("Name"), a.name());
        e.setAttribute(QStringLiteral("Field"), a.field());
        e.setAttribute(QStringLiteral("Kind"), MAlarmDefinition::kindName(a.kind()));
        e.setAttribute(QStringLiteral("Limit"), numberText(a.limit()));
        e.setAttribute(QStringLiteral("Deadband"), numberText(a.deadband()));
        e.setAttribute(QStringLiteral("OnDelay"), QString::number(a.onDelay()));
        e.setAttribute(QStringLiteral("OffDelay"), QString::number(a.offDelay()));
        e.setAttribute(QStringLiteral("Priority"), QString::number(a.priority()));
        e.setAttribute(QStringLiteral("Message"), a.message());
        e.setAttribute(QStringLiteral("Area"), a.area());
        e.setAttribute(QStringLiteral("SuppressedBy"), a.suppressedBy());
        element->appendChild(e);
    }
}

QString MAlarmSet::tagName()
{
    return QStringLiteral("AlarmSet");
}

bool MAlarmSet::load(const QByteArray &bytes, QString *error)
{
    QDomDocument doc;
    // readSet() is not reached when parsing fails, so the set has to be emptied here.
    if (!MXmlDocument::Load(bytes, &doc, error)) {
        *this = MAlarmSet();
        return false;
    }
    int ordinal = 0;
    if (readSet(doc.documentElement(), *this, error, &ordinal))
        return true;
    // The ordinal stays 0 when the root element itself was refused; the message then carries no
    // line.
    const qint64 line = ordinal > 0 ? elementLine(bytes, ordinal) : 0;
    // The number is filled in first and the message last, so a place marker inside the message is
    // not replaced.
    if (error && line > 0)
        *error = QStringLiteral("line %1: %2").arg(line).arg(*error);
    return false;
}

bool MAlarmSet::save(QByteArray *bytes, QString *error) const
{
    // Cleared before validation, so a failed check leaves no earlier output that could pass for
    // this set.
    if (bytes)
        bytes->clear();
    if (!bytes || !validate(error))
        return false;
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(tagName());
    // `root` already belongs to `doc` through createElement(), so writeXml() can get its document
    // before the element is attached.
    writeXml(&root);
    doc.appendChild(root);
    return MXmlDocument::Save(doc, bytes, error);
}
