// A Modbus register map as a host loads it from a file.
#include "fuzzsupport.h"
#include "modbus/mmodbusmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::loadSaveRoundTrip<MModbusMap>("Modbus map", data, size);
    return 0;
}
