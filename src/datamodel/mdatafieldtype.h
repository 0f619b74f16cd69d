#ifndef KELVORA_DATAMODEL_MDATAFIELDTYPE_H
#define KELVORA_DATAMODEL_MDATAFIELDTYPE_H

#include "datamodel/mobject.h"

#include <QVariant>
#include <QVector>

/// One field of a record schema: name, alias, value type, default value, related table,
/// enumeration of allowed values with descriptions, key flag and size.
///
/// Members are public settings. `enumList` holds pairs: entry i is the value at position 2i
/// and its description at 2i+1. Once added to an MDataType the field belongs to it.
class KELVORA_EXPORT MDataFieldType : public MObject
{
public:
    /// Empty texts and enumeration, value type 0, no key, size 0.
    MDataFieldType();
    /// Copies every member, the enumeration included.
    MDataFieldType(const MDataFieldType &other) = default;
    /// Assigns every member, the enumeration included.
    MDataFieldType &operator=(const MDataFieldType &other) = default;
    ~MDataFieldType() override;

    /// Appends the entry (value, desc); an empty value adds nothing. Duplicates are allowed.
    void AddEnum(const QString &value, const QString &desc);
    /// Removes the first entry whose value equals `value`; no match, no change.
    void RemoveEnum(const QString &value);
    /// Gives entry `index` and returns true; out of range returns false and leaves the
    /// arguments unchanged.
    bool GetEnum(QString &value, QString &desc, int index);
    /// Number of whole entries.
    int EnumNum();
    /// Description of the first entry with this value; a null string when there is none.
    QString GetEnumDescByValue(const QString &value);
    /// Assigns every member to `f`; null `f` does nothing.
    void CopyTo(MDataFieldType *f);

    /// "DataFieldType".
    QString TagName() override;
    void ReadData(int version, QDataStream *stream) override;
    void WriteData(int version, QDataStream *stream) override;
    void ReadXml(QDomElement *element) override;
    void WriteXml(QDomElement *element) override;

    /// The field's name; name lookups in a data type compare it exactly (case-sensitive).
    /// Attribute Name.
    QString name;
    /// The display name (attribute Alias).
    QString alias;
    /// The name of the value type, "String" for fields made by MDataType::AddStringField
    /// (attribute TypeName).
    QString typeName;
    /// The identifier of the value type; invalid at first (attributes TypeID and TypeIDType).
    QVariant typeId;
    /// The value-type code; 0 at first (attribute ValueTypeID).
    int valueTypeId;
    /// The text of the value a record shows for this field when it holds none (attribute
    /// DefaultValue).
    QString defaultValue;
    /// The name of a related table (attribute PeerTableName).
    QString peerTableName;
    /// The enumeration: value at position 2i, description at 2i+1; always an even number of
    /// strings (child element EnumList).
    QVector<QString> enumList;
    /// Whether the field is a key field; false at first (attribute Key).
    bool isKey;
    /// The field's size; 0 at first (attribute Size).
    int size;

private:
    int enumIndexOf(const QString &value) const;
};

#endif
