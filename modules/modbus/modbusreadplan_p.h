#ifndef KELVORA_MODBUS_MODBUSREADPLAN_P_H
#define KELVORA_MODBUS_MODBUSREADPLAN_P_H

// The read requests of one poll: a map's tags grouped into as few requests as the protocol
// allows.

#include "modbus/mmodbustag.h"

#include <QVector>

namespace kelvora::modbus {

/// One read request: `count` registers or bits of one unit's table from `start`, and the
/// positions in the map of the tags it carries.
struct ReadRequest
{
    int unitId = 0;
    MModbusTag::Table table = MModbusTag::HoldingRegister;
    int start = 0;
    int count = 0;
    QVector<int> tags;
};

/// The most registers one read request carries (function codes 3 and 4).
constexpr int maxRegistersPerRead = 125;
/// The most bits one read request carries (function codes 1 and 2).
constexpr int maxBitsPerRead = 2000;

/// The requests that read every tag of `tags`: tags of one unit's table whose registers
/// touch or overlap are read together, up to the protocol's limit per request. Gaps are never
/// read, since a device may refuse addresses it does not have.
QVector<ReadRequest> buildReadPlan(const QVector<MModbusTag> &tags);

} // namespace kelvora::modbus

#endif
