#ifndef KELVORA_DATAMODEL_MDATAOBJECTSET_H
#define KELVORA_DATAMODEL_MDATAOBJECTSET_H

#include "datamodel/mdataset.h"

/// A data set that works with a data type belonging to someone else.
///
/// The external data type is never deleted or cleared by the set and must outlive it.
/// Constructed with a null data type, the set works with its own empty data type instead.
class KELVORA_EXPORT MDataObjectSet : public MDataSet
{
public:
    /// Works with `t` (not owned, may be null); no records.
    explicit MDataObjectSet(MDataType *t);
    ~MDataObjectSet() override;

    /// The external data type (or the set's own one when none was given).
    MDataType &DataType() override;

protected:
    /// The data type given to the constructor; not owned, may be null.
    MDataType *externalType;
};

#endif
