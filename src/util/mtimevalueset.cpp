/*
 * Starts each default-constructed record with zeroed contents.
 */
#include "util/mtimevalueset.h"

// Without the empty braces the elements would be indeterminate.
MTimeValueSet::MTimeValueSet() : data{} {}
