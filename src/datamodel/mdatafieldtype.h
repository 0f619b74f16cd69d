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
    MDataFieldType(const MDataFieldType &other) = default;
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

    QString name;
    QString alias;
    QString typeName;
    QVariant typeId;
    int valueTypeId;
    QString defaultValue;
    QString peerTableName;
    QVector<QString> enumList;
    bool isKey;
    int size;

private:
    int enumIndexOf(const QString &value) const;
};

#endif
