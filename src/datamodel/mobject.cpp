/*
 * Anchors the destructor out of line and gives ReplaceString an empty default.
 */
#include "datamodel/mobject.h"

MObject::~MObject() = default;

void MObject::ReplaceString(const QString &, const QString &) {}
