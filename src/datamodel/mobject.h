#ifndef KELVORA_DATAMODEL_MOBJECT_H
#define KELVORA_DATAMODEL_MOBJECT_H

#include "kelvora_export.h"

#include <QString>

class QDataStream;
class QDomElement;

/// Abstract base of the library's persistable objects.
///
/// Each object has a binary form (a fixed sequence of QDataStream fields with no header,
/// length or version marker) and an XML form (attributes and child elements of an element
/// that its container creates). `version` is handed unchanged to nested objects and never
/// interpreted. A null stream or element makes every operation return without change; the
/// stream's status is not consulted while a record is read.
class KELVORA_EXPORT MObject
{
public:
    MObject() = default;
    /// Copies nothing: an MObject carries no state of its own.
    MObject(const MObject &) = default;
    /// Copies nothing: an MObject carries no state of its own.
    MObject &operator=(const MObject &) = default;
    virtual ~MObject();

    /// Replaces the persisted state with the record read from `stream`.
    virtual void ReadData(int version, QDataStream *stream) = 0;
    /// Appends the persisted state to `stream`.
    virtual void WriteData(int version, QDataStream *stream) = 0;
    /// Replaces the persisted state with what `element` holds; its tag is not checked.
    virtual void ReadXml(QDomElement *element) = 0;
    /// Sets attributes and appends child elements on `element`.
    virtual void WriteXml(QDomElement *element) = 0;
    /// The element name of the class.
    virtual QString TagName() = 0;
    /// A hook for classes derived outside the library; does nothing here.
    virtual void ReplaceString(const QString &from, const QString &to);
};

#endif
