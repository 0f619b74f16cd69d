#include "alarms/malarmset.h"

#include "datamodel/mxmldocument.h"

#include <QDomDocument>
#include <QDomElement>
#include <QLocale>
#include <QSet>
#include <QSharedData>
#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

namespace kelvora::alarms {

class SetData : public QSharedData
{
public:
    QVector<MAlarmDefinition> definitions;
};

} // namespace kelvora::alarms

namespace {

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
    return QStringLiteral("alarm '%1': %2").arg(name, what);
}

// The rules a definition obeys on its own; an empty text when it does.
QString definitionProblem(const MAlarmDefinition &a)
{
    if (a.name().isEmpty())
        return QStringLiteral("an alarm has no Name");
    if (a.field().isEmpty())
        return alarmError(a.name(), QStringLiteral("Field is empty"));
    if (MAlarmDefinition::kindName(a.kind()).isEmpty())
        return alarmError(a.name(), QStringLiteral("Kind %1 is unknown").arg(int(a.kind())));
    if (!std::isfinite(a.limit()))
        return alarmError(a.name(), QStringLiteral("Limit must be a finite number"));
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

// The attributes of `element` that are none of `known`, sorted and quoted; empty when there
// are none.
QString unknownAttributes(const QDomElement &element, const QStringList &known)
{
    QStringList unknown;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QString name = attributes.item(i).nodeName();
        if (!known.contains(name))
            unknown.append(QStringLiteral("'%1'").arg(name));
    }
    unknown.sort();
    if (unknown.isEmpty())
        return QString();
    return QStringLiteral("unknown attribute%1 %2")
        .arg(unknown.size() > 1 ? QStringLiteral("s") : QString(),
             unknown.join(QStringLiteral(", ")));
}

// The line on which child element `ordinal` (from 1) of the root element of `bytes` starts;
// 0 when there is no such element. The reader stands at the end of a start tag, which may
// span lines; no '<' can stand inside it but the first.
qint64 childLine(const QByteArray &bytes, int ordinal)
{
    const QString text = QString::fromUtf8(bytes);
    QXmlStreamReader reader(bytes);
    int depth = 0;
    int seen = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (depth++ != 1 || ++seen != ordinal)
            continue;
        qint64 line = 1;
        int end = 0;
        for (; line < reader.lineNumber() && end >= 0; ++line) {
            end = int(text.indexOf(QLatin1Char('\n'), end));
            end = end < 0 ? -1 : end + 1;
        }
        end = end < 0 ? int(text.size()) : end + int(reader.columnNumber());
        const int start = int(text.lastIndexOf(QLatin1Char('<'), std::max(end - 1, 0)));
        return reader.lineNumber() - text.mid(start, end - start).count(QLatin1Char('\n'));
    }
    return 0;
}

QString numberText(double x)
{
    return QString::number(x, 'g', QLocale::FloatingPointShortest);
}

// Reads the attributes of one Alarm element into a definition; an empty text when they all
// parse.
class AlarmReader
{
public:
    AlarmReader(const QDomElement &element, MAlarmDefinition &alarm)
        : element(element), alarm(alarm)
    {
    }

    QString read()
    {
        alarm.setName(element.attribute(QStringLiteral("Name")));
        if (alarm.name().isEmpty())
            return QStringLiteral("an Alarm element has no Name");
        const QString unknown = unknownAttributes(element, alarmAttributes());
        if (!unknown.isEmpty())
            return alarmError(alarm.name(), unknown);
        alarm.setField(text("Field", true));
        readKind();
        readDouble("Limit", &MAlarmDefinition::setLimit, true);
        readDouble("Deadband", &MAlarmDefinition::setDeadband, false);
        readDelay("OnDelay", &MAlarmDefinition::setOnDelay);
        readDelay("OffDelay", &MAlarmDefinition::setOffDelay);
        readPriority();
        alarm.setMessage(text("Message", false));
        alarm.setArea(text("Area", false));
        alarm.setSuppressedBy(text("SuppressedBy", false));
        return problem;
    }

private:
    // The attribute's text; a null string, and a problem when `required`, when it is absent.
    QString text(const char *attribute, bool required)
    {
        const QString name = QLatin1String(attribute);
        if (element.hasAttribute(name))
            return element.attribute(name);
        if (required)
            report(attribute, QStringLiteral("is missing"));
        return QString();
    }

    void report(const char *attribute, const QString &what)
    {
        if (problem.isEmpty())
            problem = alarmError(alarm.name(),
                                 QStringLiteral("%1 %2").arg(QLatin1String(attribute), what));
    }

    void readKind()
    {
        const QString t = text("Kind", true);
        MAlarmDefinition::Kind kind = MAlarmDefinition::High;
        if (t.isNull())
            return;
        if (MAlarmDefinition::kindFromName(t, &kind))
            alarm.setKind(kind);
        else
            report("Kind", QStringLiteral("'%1' is none of HighHigh, High, Low, LowLow").arg(t));
    }

    void readDouble(const char *attribute, void (MAlarmDefinition::*set)(double), bool required)
    {
        const QString t = text(attribute, required);
        bool ok = false;
        const double value = t.toDouble(&ok);
        if (ok)
            (alarm.*set)(value);
        else if (!t.isNull())
            report(attribute, QStringLiteral("'%1' is not a number").arg(t));
    }

    void readDelay(const char *attribute, void (MAlarmDefinition::*set)(qint64))
    {
        const QString t = text(attribute, false);
        bool ok = false;
        const qint64 value = t.toLongLong(&ok);
        if (ok)
            (alarm.*set)(value);
        else if (!t.isNull())
            report(attribute, QStringLiteral("'%1' is not a whole number of ms").arg(t));
    }

    void readPriority()
    {
        const QString t = text("Priority", false);
        bool ok = false;
        const int value = t.toInt(&ok);
        if (ok)
            alarm.setPriority(value);
        else if (!t.isNull())
            report("Priority", QStringLiteral("'%1' is not an integer").arg(t));
    }

    const QDomElement &element;
    MAlarmDefinition &alarm;
    QString problem;
};

// MAlarmSet::readXml into `set`. For a refused Alarm element `ordinal` is set to its place
// among the children (from 1), so that a caller holding the bytes can name the line.
bool readSet(const QDomElement &element, MAlarmSet &set, QString *error, int *ordinal)
{
    const QString root = MAlarmSet::tagName();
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
    MAlarmSet candidate;
    QSet<QString> names;
    int at = 0;
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        ++at;
        MAlarmDefinition alarm;
        QString problem;
        if (e.tagName() != QLatin1String("Alarm"))
            problem =
                QStringLiteral("an element '%1' where only Alarm is allowed").arg(e.tagName());
        else
            problem = AlarmReader(e, alarm).read();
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

MAlarmSet::MAlarmSet() : d(new kelvora::alarms::SetData) {}

MAlarmSet::MAlarmSet(const MAlarmSet &other) = default;

MAlarmSet &MAlarmSet::operator=(const MAlarmSet &other) = default;

MAlarmSet::MAlarmSet(MAlarmSet &&other) noexcept = default;

MAlarmSet &MAlarmSet::operator=(MAlarmSet &&other) noexcept = default;

MAlarmSet::~MAlarmSet() = default;

bool MAlarmSet::operator==(const MAlarmSet &other) const
{
    return d == other.d || d->definitions == other.d->definitions;
}

QVector<MAlarmDefinition> MAlarmSet::definitions() const
{
    return d->definitions;
}

void MAlarmSet::setDefinitions(const QVector<MAlarmDefinition> &definitions)
{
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
    setError(error, QString());
    return true;
}

bool MAlarmSet::readXml(const QDomElement &element, QString *error)
{
    int ordinal = 0;
    return readSet(element, *this, error, &ordinal);
}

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
    if (!MXmlDocument::Load(bytes, &doc, error)) {
        *this = MAlarmSet();
        return false;
    }
    int ordinal = 0;
    if (readSet(doc.documentElement(), *this, error, &ordinal))
        return true;
    const qint64 line = ordinal > 0 ? childLine(bytes, ordinal) : 0;
    if (error && line > 0)
        *error = QStringLiteral("line %1: %2").arg(line).arg(*error);
    return false;
}

bool MAlarmSet::save(QByteArray *bytes, QString *error) const
{
    if (bytes)
        bytes->clear();
    if (!bytes || !validate(error))
        return false;
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(tagName());
    writeXml(&root);
    doc.appendChild(root);
    return MXmlDocument::Save(doc, bytes, error);
}
