#ifndef KELVORA_MODBUS_MMODBUSTAG_H
#define KELVORA_MODBUS_MMODBUSTAG_H

#include "kelvora_modbus_export.h"

#include <QSharedDataPointer>
#include <QString>

namespace kelvora::modbus {
class TagData;
}

/// One entry of a register map: where a named value lives on a Modbus device and how its
/// registers or bits turn into an engineering value.
///
/// The engineering value is `raw * scale() + offset()`, where `raw` is the number the
/// registers hold as `valueType()` reads them; a write applies the inverse. Addresses are
/// zero-based, as they travel in the protocol's frames. The setters take any value;
/// MModbusMap checks that a tag's settings fit together. Copies are cheap and independent:
/// changing one leaves the others as they were.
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
    /// A copy of `other`.
    MModbusTag(const MModbusTag &other);
    /// Makes this tag a copy of `other`.
    MModbusTag &operator=(const MModbusTag &other);
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MModbusTag(MModbusTag &&other) noexcept;
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MModbusTag &operator=(MModbusTag &&other) noexcept;
    ~MModbusTag();
    /// Exchanges this tag with `other`.
    void swap(MModbusTag &other) noexcept { d.swap(other.d); }

    /// The tag's name, unique in its map; the field name of its value in data sets.
    QString name() const;
    /// Sets the tag's name.
    void setName(const QString &name);
    /// The unit identifier of the device behind the gateway, 0 to 255.
    int unitId() const;
    /// Sets the unit identifier.
    void setUnitId(int unitId);
    /// The table the value is read from.
    Table table() const;
    /// Sets the table the value is read from.
    void setTable(Table table);
    /// The zero-based address of the first register or bit, 0 to 65535.
    int address() const;
    /// Sets the address of the first register or bit.
    void setAddress(int address);
    /// How the registers are read as a number.
    ValueType valueType() const;
    /// Sets how the registers are read as a number.
    void setValueType(ValueType type);
    /// The order of the registers of a value of two or four registers.
    Order wordOrder() const;
    /// Sets the order of the registers.
    void setWordOrder(Order order);
    /// The order of the two bytes within each register.
    Order byteOrder() const;
    /// Sets the order of the bytes within each register.
    void setByteOrder(Order order);
    /// The factor from the raw number to the engineering value; not zero.
    double scale() const;
    /// Sets the factor from the raw number to the engineering value.
    void setScale(double scale);
    /// Added to the scaled raw number.
    double offset() const;
    /// Sets what is added to the scaled raw number.
    void setOffset(double offset);
    /// The smallest change of the engineering value that a data set is told about; 0 reports
    /// every change.
    double deadband() const;
    /// Sets the smallest change a data set is told about.
    void setDeadband(double deadband);
    /// Whether hosts may write the value; only coils and holding registers can be.
    bool isWritable() const;
    /// Sets whether hosts may write the value.
    void setWritable(bool writable);

    /// The number of registers (or bits, for Bool) the value occupies: 1, 2 or 4.
    int width() const;
    /// Whether `table` is a table of bits (coils and discrete inputs).
    static bool isBitTable(Table table);
    /// Whether the value's registers may be written: coils and holding registers.
    bool isWritableTable() const;

    /// The saved name of `table` ("Coil", "DiscreteInput", "InputRegister", "HoldingRegister");
    /// empty for a value that is none of them.
    static QString tableName(Table table);
    /// The table named `name` as tableName gives it; false, `table` unchanged, for any other.
    static bool tableFromName(const QString &name, Table *table);
    /// The saved name of `type` ("Bool", "Int16", "UInt16", "Int32", "UInt32", "Float32",
    /// "Float64"); empty for a value that is none of them.
    static QString valueTypeName(ValueType type);
    /// The value type named `name` as valueTypeName gives it; false, `type` unchanged, for
    /// any other.
    static bool valueTypeFromName(const QString &name, ValueType *type);
    /// The saved name of `order` ("BigEndian", "LittleEndian"); empty for a value that
    /// is none of them.
    static QString orderName(Order order);
    /// The order named `name` as orderName gives it; false, `order` unchanged, for any other.
    static bool orderFromName(const QString &name, Order *order);

private:
    friend class kelvora::modbus::TagData;
    QSharedDataPointer<kelvora::modbus::TagData> d;
};

Q_DECLARE_SHARED(MModbusTag)

#endif
