#ifndef KELVORA_DATAACCESS_MDATAAGENT_H
#define KELVORA_DATAACCESS_MDATAAGENT_H

#include "kelvora_export.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class MDataFieldType;
class MDataSet;
class MDataType;

/// The interface through which the host and its modules reach a source of data: connecting,
/// reading schemas into data types and records into data sets, and inserting, deleting and
/// updating records and fields.
///
/// Agents that do the work derive from this class outside the library; what each operation's
/// arguments name (a connection, a query, field names, a record key) is theirs to define.
/// Every body here ignores its arguments, changes nothing and returns false, or an invalid
/// QVariant for the two InsertData.
///
/// The destructor is not virtual, so the virtual operations are the only slots of the class.
/// Deleting a derived agent through an MDataAgent pointer would skip the derived destructor:
/// delete an agent only through its own type. Nothing in the library or its tools deletes an
/// agent, and MDataAccess only stores pointers.
///
/// Compilers that warn about a polymorphic class with a public non-virtual destructor
/// (-Wnon-virtual-dtor) are told here that this layout is intended. Agents derived from the
/// class are reported at their own definition; they answer it the same way.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class KELVORA_EXPORT MDataAgent
{
public:
    /// The source text empty.
    MDataAgent();
    /// Copies the source text.
    MDataAgent(const MDataAgent &other);
    /// Copies the source text.
    MDataAgent &operator=(const MDataAgent &other);
    /// Not virtual: see above.
    ~MDataAgent();

    /// Opens the connection named by `sConnection`.
    virtual bool Connect(const QString &sConnection);
    /// Closes the connection named by `sConnection`.
    virtual bool DisConnect(const QString &sConnection);
    /// Reads the schema named by `sQuery` into `type`, limited to `fields`.
    virtual bool QueryMeta(const QString &sQuery, MDataType &type, const QStringList &fields);
    /// Reads the schema with the identifier `sId` into `type`, limited to `fields`.
    virtual bool QueryMetaById(const QString &sId, MDataType &type, const QStringList &fields);
    /// Reads the schema named `sName` into `type`, limited to `fields`.
    virtual bool QueryMetaByName(const QString &sName, MDataType &type, const QStringList &fields);
    /// Reads the records that `sQuery` selects into `set`, limited to `fields`.
    virtual bool QueryData(const QString &sQuery, const QStringList &fields, MDataSet &set);
    /// Reads the records that `sQuery` selects into `set`.
    virtual bool QueryData(const QString &sQuery, MDataSet &set);
    /// Fills each of the data sets in `sets`.
    virtual bool QueryMultiData(QList<MDataSet *> &sets);
    /// Reads the children of the record `parentId` that `sQuery` selects into `set`.
    virtual bool QueryChild(const QVariant &parentId, const QString &sQuery,
                            const QStringList &fields, MDataSet &set);
    /// Reads `set` again from the source it came from.
    virtual bool RegetData(MDataSet &set);
    /// Inserts a record with the identifier `id` as `sQuery` says; gives the new record's key.
    virtual QVariant InsertData(const QVariant &id, const QString &sQuery);
    /// Inserts a record as `sQuery` says; gives the new record's key.
    virtual QVariant InsertData(const QString &sQuery);
    /// Deletes the records with the keys `ids` from the table `sTable`.
    virtual bool DeleteData(const QString &sTable, const QList<QVariant> &ids);
    /// Writes the records of `set` back to the source.
    virtual bool UpdateData(MDataSet &set);
    /// Writes field `nFieldIndex` of record `nObjIndex` of `set` back to the source.
    virtual bool UpdateField(MDataSet &set, int nFieldIndex, int nObjIndex);
    /// Writes the value of `field` in the record `id` of the table `sTable`.
    virtual bool UpdateField(const QVariant &id, MDataFieldType &field, const QString &sTable);
    /// Writes the field `sField` of the record `id` of the table `sTable`.
    virtual bool UpdateField(const QVariant &id, const QString &sField, const QString &sTable);

protected:
    /// Free for derived agents, for example the name of the source they are connected to.
    QString sourceName;
};
#pragma GCC diagnostic pop

#endif
