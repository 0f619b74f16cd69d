#ifndef KELVORA_MODBUS_MMODBUSTAG_H
#define KELVORA_MODBUS_MMODBUSTAG_H

#include "kelvora_modbus_export.h"

#include <QString>

/// One entry of a register map: where a named value lives on a Modbus device and how its
/// registers or bits turn into an engineering value.
///
/// The engineering value is `raw * scale + offset`, where `raw` is the number the registers
/// hold as `valueType` reads them; a write applies the inverse. Addresses are zero-based, as
/// they travel in the protocol's frames. Members are public settings; MModbusMap checks that
/// they fit together.
class KELVORA_MODBUS_EXPORT MModbusTag
{
public:
    /// The four tables of a Modbus device.
    enum Table
    {
        Coil,            ///< Read-write bits.
        DiscreteInput,   ///< Read-only bits.
        InputRegister,   ///< Read-only 16-bit registers.
        HoldingRegister, ///< Read-write 16-bit registers.
    };

    /// How the registers are read as a number.
    enum ValueType
    {
        Bool,    ///< One bit of a coil or a discrete input.
        Int16,   ///< One register, two's complement.
        UInt16,  ///< One register.
        Int32,   ///< Two registers, two's complement.
        UInt32,  ///< Two registers.
        Float32, ///< Two registers, IEEE 754 single precision.
        Float64, ///< Four registers, IEEE 754 double precision.
    };

    /// The order of the registers of a value wider than one register, or of the two bytes
    /// within each register.
    enum Order
    {
        BigEndian,    ///< Most significant first, the protocol's own order.
        LittleEndian, ///< Least significant first.
    };

    /// An empty name, unit 1, holding register 0 read as UInt16 in big-endian orders, scale 1,
    /// offset 0, deadband 0, not writable.
    MModbusTag();

    /// The number of registers (or bits, for Bool) the value occupies: 1, 2 or 4.
    int Width() const;
    /// Whether `table` is a table of bits (coils and discrete inputs).
    static bool IsBitTable(Table table);
    /// Whether the value's registers may be written: coils and holding registers.
    bool IsWritableTable() const;

    /// The saved name of `table` ("Coil", "DiscreteInput", "InputRegister", "HoldingRegister").
    static QString TableName(Table table);
    /// The table named `name` as TableName gives it; false, `table` unchanged, for any other.
    static bool TableFromName(const QString &name, Table *table);
    /// The saved name of `type` ("Bool", "Int16", "UInt16", "Int32", "UInt32", "Float32",
    /// "Float64").
    static QString ValueTypeName(ValueType type);
    /// The value type named `name` as ValueTypeName gives it; false, `type` unchanged, for
    /// any other.
    static bool ValueTypeFromName(const QString &name, ValueType *type);
    /// The saved name of `order` ("BigEndian", "LittleEndian").
    static QString OrderName(Order order);
    /// The order named `name` as OrderName gives it; false, `order` unchanged, for any other.
    static bool OrderFromName(const QString &name, Order *order);

    /// The tag's name, unique in its map; the field name of its value in data sets.
    QString name;
    /// The unit identifier of the device behind the gateway, 0 to 255.
    int unitId;
    /// The table the value is read from.
    Table table;
    /// The zero-based address of the first register or bit, 0 to 65535.
    int address;
    /// How the registers are read as a number.
    ValueType valueType;
    /// The order of the registers of a value of two or four registers.
    Order wordOrder;
    /// The order of the two bytes within each register.
    Order byteOrder;
    /// The factor from the raw number to the engineering value; not zero.
    double scale;
    /// Added to the scaled raw number.
    double offset;
    /// The smallest change of the engineering value that a data set is told about; 0 reports
    /// every change.
    double deadband;
    /// Whether hosts may write the value; only coils and holding registers can be.
    bool writable;
};

#endif
