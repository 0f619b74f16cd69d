/*
 * Defines the interface's destructor out of line, so its vtable can be emitted here once.
 */
#include "widgets/mtrendsource.h"

MTrendSource::~MTrendSource() = default;
