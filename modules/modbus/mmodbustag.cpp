/*
 * Sets a tag's defaults, derives its register count and table kind from its settings, and turns
 * the enumerations into saved names and back. The names stand in arrays indexed by enumerator, so
 * both directions of a conversion read the same list.
 */
#include "modbus/mmodbustag.h"

#include <cstddef>

namespace {

// Compares case-sensitively; the matching position becomes the enumerator, so "InputRegister" at
// position 2 gives InputRegister. Without a match `*value` stays untouched.
template <typename Enum, std::size_t N>
bool enumFromName(const QString &name, const char *const (&names)[N], Enum *value)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(names[i])) {
            *value = static_cast<Enum>(i);
            return true;
        }
    }
    return false;
}

// Entries follow the order of MModbusTag::Table, and TableName indexes them without a bounds
// check: a new enumerator needs its name at the same position.
const char *const tableNames[] = {"Coil", "DiscreteInput", "InputRegister", "HoldingRegister"};
const char *const valueTypeNames[] = {"Bool",   "Int16",   "UInt16", "Int32",
                                      "UInt32", "Float32", "Float64"};
const char *const orderNames[] = {"BigEndian", "LittleEndian"};

} // namespace

MModbusTag::MModbusTag()
    : unitId(1), table(HoldingRegister), address(0), valueType(UInt16), wordOrder(BigEndian),
      byteOrder(BigEndian), scale(1.0), offset(0.0), deadband(0.0), writable(false)
{
}

int MModbusTag::Width() const
{
    switch (valueType) {
    case Int32:
    case UInt32:
    case Float32:
        return 2;
    case Float64:
        return 4;
    case Bool:
    case Int16:
    case UInt16:
        break;
    }
    return 1;
}

bool MModbusTag::IsBitTable(Table table)
{
    return table == Coil || table == DiscreteInput;
}

bool MModbusTag::IsWritableTable() const
{
    return table == Coil || table == HoldingRegister;
}

QString MModbusTag::TableName(Table table)
{
    return QLatin1String(tableNames[table]);
}

bool MModbusTag::TableFromName(const QString &name, Table *table)
{
    return enumFromName(name, tableNames, table);
}

QString MModbusTag::ValueTypeName(ValueType type)
{
    return QLatin1String(valueTypeNames[type]);
}

bool MModbusTag::ValueTypeFromName(const QString &name, ValueType *type)
{
    return enumFromName(name, valueTypeNames, type);
}

QString MModbusTag::OrderName(Order order)
{
    return QLatin1String(orderNames[order]);
}

bool MModbusTag::OrderFromName(const QString &name, Order *order)
{
    return enumFromName(name, orderNames, order);
}
