#ifndef KELVORA_MODBUS_MMODBUSMAP_H
#define KELVORA_MODBUS_MMODBUSMAP_H

#include "kelvora_modbus_export.h"
#include "modbus/mmodbustag.h"

#include <QByteArray>
#include <QSharedDataPointer>
#include <QString>
#include <QVector>

class QDomElement;

namespace kelvora::modbus {
class MapData;
}

/// A register map: the named tags of one or more Modbus devices behind one TCP endpoint.
///
/// Saved as an element `<ModbusMap Name="...">` with one `<ModbusTag .../>` child per tag, in
/// list order. A tag's attributes are Name, Unit, Table, Address, ValueType, WordOrder,
/// ByteOrder, Scale, Offset, Deadband and Writable ("0" or "1"); on reading, every one but
/// Name, Table, Address and ValueType may be left out and takes MModbusTag's default. Any
/// other attribute, or any child element but ModbusTag, is refused by name: a misspelt
/// setting would otherwise silently keep its default.
///
/// A map is valid when every tag has a name of its own, a unit identifier of 0 to 255, a
/// value type that fits its table (Bool for bits, a register type for registers), all its
/// registers within the table's 65536 addresses, a finite non-zero scale, a finite offset, a
/// finite non-negative deadband, is writable only in a writable table, and no two writable
/// tags share a register of one unit's table. Reading a saved map checks all of it.
class KELVORA_MODBUS_EXPORT MModbusMap
{
public:
    /// An empty map without a name.
    MModbusMap();
    /// A copy of `other`; copies are cheap and independent.
    MModbusMap(const MModbusMap &other);
    /// Makes this map a copy of `other`.
    MModbusMap &operator=(const MModbusMap &other);
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MModbusMap(MModbusMap &&other) noexcept;
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MModbusMap &operator=(MModbusMap &&other) noexcept;
    ~MModbusMap();
    /// Exchanges this map with `other`.
    void swap(MModbusMap &other) noexcept { d.swap(other.d); }

    /// The map's name (attribute Name).
    QString name() const;
    /// Sets the map's name.
    void setName(const QString &name);
    /// The tags, in the order they are saved and their fields are listed.
    QVector<MModbusTag> tags() const;
    /// Replaces the tags with `tags`, in that order. Nothing is checked here: see validate.
    void setTags(const QVector<MModbusTag> &tags);
    /// Appends `tag` to the tags.
    void appendTag(const MModbusTag &tag);

    /// False, with `error` (when not null) naming the first offending tag and the rule it
    /// breaks, when the map is not valid (see above).
    bool validate(QString *error) const;
    /// Position of the tag named `name`, or -1. It searches the list, as the map may change
    /// between calls; MModbusAgent looks names up in an index of its own.
    int indexOf(const QString &name) const;

    /// Replaces the map with the one `element` holds and validates it. On failure the map is
    /// left empty and `error` (when not null) names the tag and its attribute, or the rule it
    /// breaks.
    bool readXml(const QDomElement &element, QString *error);
    /// Sets the name on `element` and appends one "ModbusTag" child per tag. Null `element`
    /// does nothing.
    void writeXml(QDomElement *element) const;
    /// "ModbusMap".
    static QString tagName();

    /// Replaces the map with the one saved in `bytes`, parsed with MXmlDocument::Load; false,
    /// with `error` naming the place or the tag, for bytes that hold no valid map. An unknown
    /// attribute or element is named with its line ("line 4: tag 'Level': unknown attribute
    /// 'Scael'").
    bool load(const QByteArray &bytes, QString *error);
    /// The saved form of the map in `bytes`, as MXmlDocument::Save writes it: the same map
    /// gives the same bytes every time. False, with `error`, when the map is not valid or a
    /// name holds a character XML cannot carry.
    bool save(QByteArray *bytes, QString *error) const;

private:
    QSharedDataPointer<kelvora::modbus::MapData> d;
};

Q_DECLARE_SHARED(MModbusMap)

#endif
