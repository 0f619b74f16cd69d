#ifndef KELVORA_MODBUS_MMODBUSTAGSTATUS_P_H
#define KELVORA_MODBUS_MMODBUSTAGSTATUS_P_H

// The shared data of MModbusTagStatus, which the agent reads and writes directly: a poll
// updates the status of every tag it read.

#include "modbus/mmodbustagstatus.h"

#include <QSharedData>

namespace kelvora::modbus {

class TagStatusData : public QSharedData
{
public:
    /// The data of `status`, for reading only.
    static const TagStatusData &of(const MModbusTagStatus &status) { return *status.d; }
    /// The data of `status` alone, detached from any copy, for writing. The non-const
    /// dereference is what detaches it, so `status` cannot be const.
    // cppcheck-suppress constParameter
    static TagStatusData &edit(MModbusTagStatus &status) { return *status.d; }

    MModbusTagStatus::Quality quality = MModbusTagStatus::Bad;
    QVariant value;
    QDateTime lastGood;
    QString reason = QStringLiteral("not read yet");
};

} // namespace kelvora::modbus

#endif
