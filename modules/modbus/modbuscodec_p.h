#ifndef KELVORA_MODBUS_MODBUSCODEC_P_H
#define KELVORA_MODBUS_MODBUSCODEC_P_H

// The conversion between a tag's registers (or bit) and its engineering value.

#include "modbus/mmodbustag.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace kelvora::modbus {

/// The engineering value of `tag` from its `tag.width()` registers (bits: 0 or 1) starting at
/// `words`: a bool for Bool, a qlonglong for an integer type with scale 1 and offset 0, a
/// double otherwise.
QVariant decodeValue(const MModbusTag &tag, const quint16 *words);

/// The registers (or the bit, as 0 or 1) that hold `value` for `tag`, with the inverse
/// scaling and integers rounded to the nearest. False, with `error` naming the tag, when
/// `value` is no number (no bool for Bool) or its raw number falls outside what the registers
/// can hold.
bool encodeValue(const MModbusTag &tag, const QVariant &value, QVector<quint16> *words,
                 QString *error);

/// The QMetaType id of the values decodeValue gives for `tag`.
int valueTypeId(const MModbusTag &tag);

} // namespace kelvora::modbus

#endif
