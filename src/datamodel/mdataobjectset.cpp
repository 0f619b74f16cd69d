/*
 * Lets a data set use a caller's data type, falling back to its own.
 */
#include "datamodel/mdataobjectset.h"

MDataObjectSet::MDataObjectSet(MDataType *t) : externalType(t)
{
    typeIsExternal = true;
}

MDataObjectSet::~MDataObjectSet() = default;

MDataType &MDataObjectSet::DataType()
{
    return externalType ? *externalType : MDataSet::DataType();
}
