/*
 * Answers each operation with a refusal and leaves data sets, types and fields passed by reference
 * as they were. A derived agent replaces the operations it supports; for the others a caller gets
 * false or an invalid QVariant.
 */
#include "dataaccess/mdataagent.h"

MDataAgent::MDataAgent() = default;

MDataAgent::MDataAgent(const MDataAgent &other) = default;

MDataAgent &MDataAgent::operator=(const MDataAgent &other) = default;

MDataAgent::~MDataAgent() = default;

bool MDataAgent::Connect(const QString &)
{
    return false;
}

bool MDataAgent::DisConnect(const QString &)
{
    return false;
}

bool MDataAgent::QueryMeta(const QString &, MDataType &, const QStringList &)
{
    return false;
}

bool MDataAgent::QueryMetaById(const QString &, MDataType &, const QStringList &)
{
    return false;
}

bool MDataAgent::QueryMetaByName(const QString &, MDataType &, const QStringList &)
{
    return false;
}

bool MDataAgent::QueryData(const QString &, const QStringList &, MDataSet &)
{
    return false;
}

// Does not forward to the overload with a field list, so an agent that supports both must override
// both. Overriding one alone also hides the other from calls made through the derived type, unless
// a using-declaration brings it back.
bool MDataAgent::QueryData(const QString &, MDataSet &)
{
    return false;
}

bool MDataAgent::QueryMultiData(QList<MDataSet *> &)
{
    return false;
}

bool MDataAgent::QueryChild(const QVariant &, const QString &, const QStringList &, MDataSet &)
{
    return false;
}

bool MDataAgent::RegetData(MDataSet &)
{
    return false;
}

QVariant MDataAgent::InsertData(const QVariant &, const QString &)
{
    // An invalid QVariant stands for "no key", which callers can tell from a real key with
    // isValid().
    return QVariant();
}

QVariant MDataAgent::InsertData(const QString &)
{
    return QVariant();
}

bool MDataAgent::DeleteData(const QString &, const QList<QVariant> &)
{
    return false;
}

bool MDataAgent::UpdateData(MDataSet &)
{
    return false;
}

bool MDataAgent::UpdateField(MDataSet &, int, int)
{
    return false;
}

bool MDataAgent::UpdateField(const QVariant &, MDataFieldType &, const QString &)
{
    return false;
}

bool MDataAgent::UpdateField(const QVariant &, const QString &, const QString &)
{
    return false;
}
