/*
 * Stores the settings of one Modbus tag in shared data and translates its enumerations to and from
 * their saved names. New tags all point at one default object, and the first setter called on a
 * tag gives it data of its own. Getters read without copying. The name functions work by position
 * in the arrays below, so array order and enumeration order must stay the same.
 */
#include "mmodbustag_p.h"

#include <cstddef>

using kelvora::modbus::TagData;

namespace {

// The data of every tag made with the default settings, until one is changed: a map of many
// tags, or a vector of them, costs no allocation per tag before its settings are given. It
// is held once more than it is referenced, so it lives as long as the program.
TagData *defaultData()
{
    static TagData *const data = [] {
        auto *shared = new TagData;
        // The count starts at 0, so this reference makes it 1 and the first tag makes it 2. A
        // setter therefore sees shared data and copies it. Without the extra reference, a lone tag
        // would change the defaults in place for all later tags, and the last tag to go would
        // delete them.
        shared->ref.ref();
        return shared;
    }();
    return data;
}

// The position of the matching name becomes the enumeration value: "InputRegister" is found at
// index 2 and gives InputRegister. The match is exact, including case, and the output is untouched
// when nothing matches.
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

// The name of `value` in `names`; empty for a value outside the enumeration.
template <typename Enum, std::size_t N> QString nameOf(Enum value, const char *const (&names)[N])
{
    // A negative value turns into a very large unsigned number, so the single comparison below
    // rejects values on both sides of the range.
    const auto i = std::size_t(value);
    return i < N ? QString(QLatin1String(names[i])) : QString();
}

// Each array lists its names in the order of the enumerators. Saved maps hold these texts and not
// the numbers, so changing a text makes existing maps unreadable, while enumerators may move if
// their names move with them.
const char *const tableNames[] = {"Coil", "DiscreteInput", "InputRegister", "HoldingRegister"};
const char *const valueTypeNames[] = {"Bool",   "Int16",   "UInt16", "Int32",
                                      "UInt32", "Float32", "Float64"};
const char *const orderNames[] = {"BigEndian", "LittleEndian"};

} // namespace

// Takes the shared defaults instead of allocating, which keeps vectors of fresh tags cheap.
MModbusTag::MModbusTag() : d(defaultData()) {}

MModbusTag::MModbusTag(const MModbusTag &other) = default;

MModbusTag &MModbusTag::operator=(const MModbusTag &other) = default;

// The source may be left with a null data pointer, so calling a getter on it before assigning to
// it would dereference null.
MModbusTag::MModbusTag(MModbusTag &&other) noexcept = default;

MModbusTag &MModbusTag::operator=(MModbusTag &&other) noexcept = default;

MModbusTag::~MModbusTag() = default;

QString MModbusTag::name() const
{
    return d->name;
}

void MModbusTag::setName(const QString &name)
{
    // Access through the non-const pointer detaches first, here and in the other setters, so
    // copies of this tag keep their old value.
    d->name = name;
}

int MModbusTag::unitId() const
{
    return d->unitId;
}

void MModbusTag::setUnitId(int unitId)
{
    d->unitId = unitId;
}

MModbusTag::Table MModbusTag::table() const
{
    return d->table;
}

void MModbusTag::setTable(Table table)
{
    d->table = table;
}

int MModbusTag::address() const
{
    return d->address;
}

void MModbusTag::setAddress(int address)
{
    d->address = address;
}

MModbusTag::ValueType MModbusTag::valueType() const
{
    return d->valueType;
}

void MModbusTag::setValueType(ValueType type)
{
    d->valueType = type;
}

MModbusTag::Order MModbusTag::wordOrder() const
{
    return d->wordOrder;
}

void MModbusTag::setWordOrder(Order order)
{
    d->wordOrder = order;
}

MModbusTag::Order MModbusTag::byteOrder() const
{
    return d->byteOrder;
}

void MModbusTag::setByteOrder(Order order)
{
    d->byteOrder = order;
}

double MModbusTag::scale() const
{
    return d->scale;
}

void MModbusTag::setScale(double scale)
{
    d->scale = scale;
}

double MModbusTag::offset() const
{
    return d->offset;
}

void MModbusTag::setOffset(double offset)
{
    d->offset = offset;
}

double MModbusTag::deadband() const
{
    return d->deadband;
}

void MModbusTag::setDeadband(double deadband)
{
    d->deadband = deadband;
}

bool MModbusTag::isWritable() const
{
    return d->writable;
}

void MModbusTag::setWritable(bool writable)
{
    d->writable = writable;
}

int MModbusTag::width() const
{
    return d->width();
}

bool MModbusTag::isBitTable(Table table)
{
    // MModbusMap compares this with the value type to require Bool for bits and a register type
    // for the rest.
    return table == Coil || table == DiscreteInput;
}

bool MModbusTag::isWritableTable() const
{
    return d->table == Coil || d->table == HoldingRegister;
}

QString MModbusTag::tableName(Table table)
{
    return nameOf(table, tableNames);
}

bool MModbusTag::tableFromName(const QString &name, Table *table)
{
    return enumFromName(name, tableNames, table);
}

QString MModbusTag::valueTypeName(ValueType type)
{
    return nameOf(type, valueTypeNames);
}

bool MModbusTag::valueTypeFromName(const QString &name, ValueType *type)
{
    return enumFromName(name, valueTypeNames, type);
}

QString MModbusTag::orderName(Order order)
{
    return nameOf(order, orderNames);
}

bool MModbusTag::orderFromName(const QString &name, Order *order)
{
    return enumFromName(name, orderNames, order);
}
