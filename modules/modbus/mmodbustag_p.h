#ifndef KELVORA_MODBUS_MMODBUSTAG_P_H
#define KELVORA_MODBUS_MMODBUSTAG_P_H

// The shared data of MModbusTag, which the module's helpers read directly: a poll decodes
// every tag, and a call per setting would cost more than the decoding itself.

#include "modbus/mmodbustag.h"

#include <QSharedData>

namespace kelvora::modbus {

class TagData : public QSharedData
{
public:
    /// The settings of `tag`, for reading only.
    static const TagData &of(const MModbusTag &tag) { return *tag.d; }

    /// The number of registers (or bits, for Bool) the value occupies: 1, 2 or 4.
    int width() const
    {
        switch (valueType) {
        case MModbusTag::Int32:
        case MModbusTag::UInt32:
        case MModbusTag::Float32:
            return 2;
        case MModbusTag::Float64:
            return 4;
        case MModbusTag::Bool:
        case MModbusTag::Int16:
        case MModbusTag::UInt16:
            break;
        }
        return 1;
    }

    QString name;
    int unitId = 1;
    MModbusTag::Table table = MModbusTag::HoldingRegister;
    int address = 0;
    MModbusTag::ValueType valueType = MModbusTag::UInt16;
    MModbusTag::Order wordOrder = MModbusTag::BigEndian;
    MModbusTag::Order byteOrder = MModbusTag::BigEndian;
    double scale = 1.0;
    double offset = 0.0;
    double deadband = 0.0;
    bool writable = false;
};

} // namespace kelvora::modbus

#endif
