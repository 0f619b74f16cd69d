// An alarm set as a host loads it from a file.
#include "alarms/malarmset.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::loadSaveRoundTrip<MAlarmSet>("alarm set", data, size);
    return 0;
}
