#ifndef KELVORA_UTIL_MTIMEVALUESET_H
#define KELVORA_UTIL_MTIMEVALUESET_H

#include "kelvora_export.h"

#include <QtGlobal>

/// A 24-byte record that starts with every byte zero and is copied whole. No operation reads
/// its contents; client code keeps it as an opaque value.
class KELVORA_EXPORT MTimeValueSet
{
public:
    /// Every byte zero.
    MTimeValueSet();
    /// Copies all 24 bytes.
    MTimeValueSet(const MTimeValueSet &other) = default;
    /// Copies all 24 bytes.
    MTimeValueSet &operator=(const MTimeValueSet &other) = default;
    ~MTimeValueSet() = default;

private:
    /// Held for client code, never read here.
    [[maybe_unused]] quint64 data[3];
};

static_assert(sizeof(MTimeValueSet) == 24, "MTimeValueSet holds 24 bytes");

#endif
