/*
 * Gives the store interface its virtual destructor, so stores can be deleted through it.
 */
#include "alarms/malarmstore.h"

MAlarmStore::~MAlarmStore() = default;
