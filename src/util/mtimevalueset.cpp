/*
 * Starts a record with all 24 bytes zero through value-initialisation.
 */
#include "util/mtimevalueset.h"

MTimeValueSet::MTimeValueSet() : m_data{} {}
