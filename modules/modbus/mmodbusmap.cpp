/*
 * Keeps an ordered list of Modbus tags, checks that they fit together, and converts the list to
 * XML and back. Reading runs from load through readMap, which refuses unknown elements and
 * attributes, fills each tag with readTag and hands the result over once validate accepts it.
 * Saving validates first and then lets writeXml build the elements. The setters check nothing, so
 * a map assembled in code is known to be valid only after validate. The helpers report a problem
 * as a text, where an empty text means there is none. Copies of a map share one MapData until one
 * of them is changed.
 */
#include "modbus/mmodbusmap.h"

#include "mmodbustag_p.h"

#include "datamodel/mxmldocument.h"
#include "internal/xmlattributes_p.h"

#include <QDomDocument>
#include <QDomElement>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

using kelvora::internal::AttributeReader;
using kelvora::internal::elementLine;
using kelvora::internal::numberText;
using kelvora::internal::unknownAttributes;
using kelvora::modbus::TagData;

namespace {

constexpr int tableSize = 65536;

// Both texts go into one arg call, which replaces the markers in a single pass. With two chained
// calls, a tag name that contains "%2" would itself be taken for a marker.
QString tagError(const MModbusTag &tag, const QString &what)
{
    return QStringLiteral("tag '%1': %2").arg(tag.name(), what);
}

// Writes an empty text too, which is how validate clears the caller's error when the map passes.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// The rules a tag obeys on its own; an empty text when it does.
QString tagProblem(const MModbusTag &tag)
{
    const TagData &t = TagData::of(tag);
    if (t.name.isEmpty())
        return QStringLiteral("a tag has no name");
    // The setter takes any int, so this check is what keeps the identifier within the one byte a
    // Modbus frame has for it.
    if (t.unitId < 0 || t.unitId > 255)
        return tagError(tag, QStringLiteral("unit %1 is outside 0 to 255").arg(t.unitId));
    const bool bits = MModbusTag::isBitTable(t.table);
    // Both sides must agree: a Bool in HoldingRegister gives false against true and an Int16 in
    // Coil gives true against false, so both are refused.
    if (bits != (t.valueType == MModbusTag::Bool)) {
        return tagError(
            tag, QStringLiteral("value type %1 does not fit the table %2")
                     .arg(MModbusTag::valueTypeName(t.valueType), MModbusTag::tableName(t.table)));
    }
    // The sum is taken in 64 bits because an unchecked address near the int maximum would
    // overflow. A tag of four registers fits at 65532, as 65532 + 4 is 65536, but not at 65533,
    // where the sum is 65537.
    if (t.address < 0 || qint64(t.address) + t.width() > tableSize) {
        return tagError(tag,
                        QStringLiteral("address %1 with %2 %3 is beyond the table's end "
                                       "(65535)")
                            .arg(QString::number(t.address), QString::number(t.width()),
                                 bits ? QStringLiteral("bit(s)") : QStringLiteral("register(s)")));
    }
    // A write applies the inverse scaling, and a factor of 0 has no inverse.
    if (!std::isfinite(t.scale) || t.scale == 0.0)
        return tagError(tag, QStringLiteral("scale must be a finite number other than 0"));
    if (!std::isfinite(t.offset))
        return tagError(tag, QStringLiteral("offset must be a finite number"));
    // The finite test is needed beside the sign test, since NaN < 0.0 is false and NaN would pass
    // the second one.
    if (!std::isfinite(t.deadband) || t.deadband < 0.0)
        return tagError(tag, QStringLiteral("deadband must be a finite number of 0 or more"));
    if (t.writable && !tag.isWritableTable()) {
        return tagError(
            tag,
            QStringLiteral("the table %1 cannot be written").arg(MModbusTag::tableName(t.table)));
    }
    return QString();
}

// Where a writable tag's registers lie, taken once: sorting compares each tag many times.
struct WrittenSpan
{
    int unitId;
    int table;
    int address;
    int width;
    // Index of the tag in the map's list, kept because sorting loses the position and the error
    // text needs the names.
    int tag;

    // The sort order: spans of one table of one unit end up side by side, by rising address. Width
    // is left out, so tags that start at the same address compare equal.
    std::tuple<int, int, int> key() const { return std::make_tuple(unitId, table, address); }
};

// Two writable tags that share a register of one unit's table; an empty text when none do.
QString overlapProblem(const QVector<MModbusTag> &tags)
{
    // Tags that are not writable are left out, so they may share registers with each other and
    // with a writable one.
    QVector<WrittenSpan> spans;
    for (int i = 0; i < tags.size(); ++i) {
        const TagData &t = TagData::of(tags.at(i));
        if (t.writable)
            spans.append(WrittenSpan{t.unitId, int(t.table), t.address, t.width(), i});
    }
    // A stable sort keeps tags with equal keys in list order, so of two tags at the same address
    // the later one in the map is the one reported.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const WrittenSpan &a, const WrittenSpan &b) { return a.key() < b.key(); });
    // Comparing neighbours is enough. If a span reaches past its neighbour into a later one, that
    // neighbour starts inside it as well, so the pair next to each other already shows an overlap.
    // With two registers at 10, a tag at 11 is refused because 10 + 2 > 11, while a tag at 12 is
    // accepted.
    for (int k = 1; k < spans.size(); ++k) {
        const WrittenSpan &before = spans.at(k - 1);
        const WrittenSpan &t = spans.at(k);
        if (before.unitId == t.unitId && before.table == t.table &&
            qint64(before.address) + before.width > t.address) {
            return tagError(tags.at(t.tag),
                            QStringLiteral("writable registers overlap those of tag '%1'")
                                .arg(tags.at(before.tag).name()));
        }
    }
    return QString();
}

// The attributes a ModbusMap element, and a ModbusTag element, may carry.
const QStringList &mapAttributes()
{
    static const QStringList names = {QStringLiteral("Name")};
    return names;
}

// This list has to match what readTag reads and writeXml writes. An attribute added there but not
// here would make readMap refuse the maps that save produces.
const QStringList &tagAttributes()
{
    static const QStringList names = {
        QStringLiteral("Name"),      QStringLiteral("Unit"),      QStringLiteral("Table"),
        QStringLiteral("Address"),   QStringLiteral("ValueType"), QStringLiteral("WordOrder"),
        QStringLiteral("ByteOrder"), QStringLiteral("Scale"),     QStringLiteral("Offset"),
        QStringLiteral("Deadband"),  QStringLiteral("Writable")};
    return names;
}

// Reads the tag attributes of `element` into `tag`; an empty text when they all parse.
QString readTag(const QDomElement &element, MModbusTag &tag)
{
    // The name is set before anything else because tagError, which the reader is given for its
    // messages, takes it from the tag.
    tag.setName(element.attribute(QStringLiteral("Name")));
    if (tag.name().isEmpty())
        return QStringLiteral("a ModbusTag element has no Name");
    AttributeReader<MModbusTag> reader(element, tag, tagError);
    // The last argument is true for the attributes that must be present: Table, ValueType and
    // Address. The others leave the default that the new tag already has.
    reader.readEnum("Table", MModbusTag::tableFromName, &MModbusTag::setTable, true);
    reader.readEnum("ValueType", MModbusTag::valueTypeFromName, &MModbusTag::setValueType, true);
    reader.readEnum("WordOrder", MModbusTag::orderFromName, &MModbusTag::setWordOrder, false);
    reader.readEnum("ByteOrder", MModbusTag::orderFromName, &MModbusTag::setByteOrder, false);
    reader.readInt("Unit", &MModbusTag::setUnitId, false);
    reader.readInt("Address", &MModbusTag::setAddress, true);
    reader.readDouble("Scale", &MModbusTag::setScale, false);
    reader.readDouble("Offset", &MModbusTag::setOffset, false);
    reader.readDouble("Deadband", &MModbusTag::setDeadband, false);
    reader.readBool("Writable", &MModbusTag::setWritable);
    return reader.problem();
}

} // namespace

namespace kelvora::modbus {

// The part that copies of a map share. Access through a const map leaves it shared, while a setter
// first gives its map a copy of its own if another map still uses the same data.
class MapData : public QSharedData
{
public:
    QString name;
    QVector<MModbusTag> tags;
};

} // namespace kelvora::modbus

// The special members are defined here rather than in the header because QSharedDataPointer needs
// the complete MapData to copy or delete it, and the header only declares that class.
MModbusMap::MModbusMap() : d(new kelvora::modbus::MapData) {}

MModbusMap::MModbusMap(const MModbusMap &other) = default;

MModbusMap &MModbusMap::operator=(const MModbusMap &other) = default;

MModbusMap::MModbusMap(MModbusMap &&other) noexcept = default;

MModbusMap &MModbusMap::operator=(MModbusMap &&other) noexcept = default;

MModbusMap::~MModbusMap() = default;

QString MModbusMap::name() const
{
    return d->name;
}

void MModbusMap::setName(const QString &name)
{
    d->name = name;
}

QVector<MModbusTag> MModbusMap::tags() const
{
    return d->tags;
}

void MModbusMap::setTags(const QVector<MModbusTag> &tags)
{
    d->tags = tags;
}

void MModbusMap::appendTag(const MModbusTag &tag)
{
    d->tags.append(tag);
}

bool MModbusMap::validate(QString *error) const
{
    std::set<QString> names;
    // Each tag is checked alone before its name is compared, so an empty name is reported as
    // missing and not as a duplicate. Of two tags with one name, the second is reported.
    for (const MModbusTag &tag : qAsConst(d->tags)) {
        const QString &tagOwnName = TagData::of(tag).name;
        QString problem = tagProblem(tag);
        if (problem.isEmpty() && names.count(tagOwnName) > 0)
            problem = tagError(tag, QStringLiteral("the name is used by another tag"));
        if (!problem.isEmpty()) {
            setError(error, problem);
            return false;
        }
        names.insert(tagOwnName);
    }
    // Runs after the loop because it relies on every tag being in range by itself. The result is
    // stored even when empty, so a successful call leaves no old text in the caller's error.
    const QString overlap = overlapProblem(d->tags);
    setError(error, overlap);
    return overlap.isEmpty();
}

int MModbusMap::indexOf(const QString &name) const
{
    // The comparison is case-sensitive and the first match wins, which matters only for a map that
    // has not been validated, as names may repeat there.
    for (int i = 0; i < d->tags.size(); ++i) {
        if (d->tags.at(i).name() == name)
            return i;
    }
    return -1;
}

namespace {

// The element or the attributes of the child `e` of a map that a map does not have; empty
// when it has no such thing.
QString unknownPart(const QDomElement &e)
{
    if (e.tagName() != QLatin1String("ModbusTag"))
        return QStringLiteral("an element '%1' where only ModbusTag is allowed").arg(e.tagName());
    const QString unknown = unknownAttributes(e, tagAttributes());
    if (unknown.isEmpty())
        return QString();
    const QString name = e.attribute(QStringLiteral("Name"));
    return name.isEmpty() ? QStringLiteral("a ModbusTag element: %1").arg(unknown)
                          : QStringLiteral("tag '%1': %2").arg(name, unknown);
}

// MModbusMap::readXml into `map`. For an element or attribute a map does not have, `unknown`
// is set to the ordinal of its element (ModbusMap 0, its child elements from 1 on), so that
// a caller holding the bytes can name the line.
bool readMap(const QDomElement &element, MModbusMap &map, QString *error, int *unknown)
{
    const QString root = MModbusMap::tagName();
    // The target is emptied before the first check, so every early return below leaves an empty
    // map and not the previous one.
    map = MModbusMap();
    *unknown = -1;
    if (element.tagName() != root) {
        setError(error,
                 QStringLiteral("expected a %1 element, found '%2'").arg(root, element.tagName()));
        return false;
    }
    const QString rootProblem = unknownAttributes(element, mapAttributes());
    if (!rootProblem.isEmpty()) {
        *unknown = 0;
        setError(error, QStringLiteral("%1: %2").arg(root, rootProblem));
        return false;
    }
    QVector<MModbusTag> read;
    int ordinal = 0;
    // This walk skips comments and white space, so the ordinal counts elements only.
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        ++ordinal;
        MModbusTag tag;
        QString problem = unknownPart(e);
        // The ordinal is set for unknown parts alone. A bad value found by readTag keeps -1, and
        // load then adds no line number.
        if (!problem.isEmpty())
            *unknown = ordinal;
        else
            problem = readTag(e, tag);
        if (!problem.isEmpty()) {
            setError(error, problem);
            return false;
        }
        read.append(tag);
    }
    // The map is put together in a local object and assigned after validation, so the caller never
    // receives one that breaks a rule.
    MModbusMap candidate;
    candidate.setName(element.attribute(QStringLiteral("Name")));
    candidate.setTags(read);
    if (!candidate.validate(error))
        return false;
    map = candidate;
    return true;
}

} // namespace

bool MModbusMap::readXml(const QDomElement &element, QString *error)
{
    int unknown = -1;
    return readMap(element, *this, error, &unknown);
}

void MModbusMap::writeXml(QDomElement *element) const
{
    if (!element)
        return;
    element->setAttribute(QStringLiteral("Name"), d->name);
    // New nodes must come from the document that owns the element they are appended to.
    QDomDocument doc = element->ownerDocument();
    // Every attribute is written, defaults included, so a saved map does not depend on the
    // defaults in force when it is read. Existing children of the element stay in place.
    for (const MModbusTag &tag : qAsConst(d->tags)) {
        QDomElement e = doc.createElement(QStringLiteral("ModbusTag"));
        e.setAttribute(QStringLiteral("Name"), tag.name());
        e.setAttribute(QStringLiteral("Unit"), QString::number(tag.unitId()));
        e.setAttribute(QStringLiteral("Table"), MModbusTag::tableName(tag.table()));
        e.setAttribute(QStringLiteral("Address"), QString::number(tag.address()));
        e.setAttribute(QStringLiteral("ValueType"), MModbusTag::valueTypeName(tag.valueType()));
        e.setAttribute(QStringLiteral("WordOrder"), MModbusTag::orderName(tag.wordOrder()));
        e.setAttribute(QStringLiteral("ByteOrder"), MModbusTag::orderName(tag.byteOrder()));
        e.setAttribute(QStringLiteral("Scale"), numberText(tag.scale()));
        e.setAttribute(QStringLiteral("Offset"), numberText(tag.offset()));
        e.setAttribute(QStringLiteral("Deadband"), numberText(tag.deadband()));
        e.setAttribute(QStringLiteral("Writable"),
                       tag.isWritable() ? QStringLiteral("1") : QStringLiteral("0"));
        element->appendChild(e);
    }
}

QString MModbusMap::tagName()
{
    return QStringLiteral("ModbusMap");
}

bool MModbusMap::load(const QByteArray &bytes, QString *error)
{
    QDomDocument doc;
    if (!MXmlDocument::Load(bytes, &doc, error)) {
        *this = MModbusMap();
        return false;
    }
    int unknown = -1;
    if (readMap(doc.documentElement(), *this, error, &unknown))
        return true;
    // Ordinal 0 is the root element, so the test is for 0 or more, and -1 means that no line is to
    // be looked up.
    const qint64 line = unknown >= 0 ? elementLine(bytes, unknown) : 0;
    // The old message is inserted last, so a "%1" or "%2" inside it, for example from a tag name,
    // is not replaced.
    if (error && line > 0)
        *error = QStringLiteral("line %1: %2").arg(line).arg(*error);
    return false;
}

bool MModbusMap::save(QByteArray *bytes, QString *error) const
{
    // Cleared before validation, so a refused map does not leave earlier bytes that could be
    // mistaken for its saved form.
    if (bytes)
        bytes->clear();
    if (!bytes || !validate(error))
        return false;
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" "
                                                                   "encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(tagName());
    writeXml(&root);
    doc.appendChild(root);
    return MXmlDocument::Save(doc, bytes, error);
}
