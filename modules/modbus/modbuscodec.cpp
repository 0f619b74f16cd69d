/*
 * Converts between the register words of a tag and its engineering value, in both directions.
 * Decoding joins the words into one number, reads that as the tag's value type, then applies scale
 * and offset; encoding runs the same steps backwards and refuses a value that does not fit. Bool
 * tags skip this path and use a single word of 0 or 1. Nothing is kept between calls: the settings
 * come from the tag's shared data, and the caller's word array must hold at least `width()`
 * entries.
 */
#include "modbuscodec_p.h"

#include "mmodbustag_p.h"

#include <QMetaType>
#include <cmath>
#include <cstring>
#include <limits>

namespace kelvora::modbus {

namespace {

bool isIntegerType(MModbusTag::ValueType type)
{
    return type == MModbusTag::Int16 || type == MModbusTag::UInt16 || type == MModbusTag::Int32 ||
           type == MModbusTag::UInt32;
}

bool unscaled(const TagData &tag)
{
    return tag.scale == 1.0 && tag.offset == 0.0;
}

quint16 swapped(quint16 w)
{
    return quint16((w << 8) | (w >> 8));
}

// The registers' content as one big-endian number of 16 * width bits.
quint64 joinWords(const TagData &tag, const quint16 *words)
{
    const int n = tag.width();
    quint64 bits = 0;
    // The most significant word is taken first. Words 0x1234, 0x5678 give 0x12345678 with both
    // orders big-endian, 0x56781234 with a little-endian word order, and 0x78563412 when the byte
    // order is little-endian too.
    for (int i = 0; i < n; ++i) {
        quint16 w = words[tag.wordOrder == MModbusTag::BigEndian ? i : n - 1 - i];
        if (tag.byteOrder == MModbusTag::LittleEndian)
            w = swapped(w);
        bits = (bits << 16) | w;
    }
    return bits;
}

QVector<quint16> splitWords(const TagData &tag, quint64 bits)
{
    const int n = tag.width();
    QVector<quint16> words(n);
    // Runs from the least significant word up, with the same index and swap rules as joinWords, so
    // the two must change together.
    for (int i = n - 1; i >= 0; --i) {
        quint16 w = quint16(bits & 0xffffu);
        bits >>= 16;
        if (tag.byteOrder == MModbusTag::LittleEndian)
            w = swapped(w);
        words[tag.wordOrder == MModbusTag::BigEndian ? i : n - 1 - i] = w;
    }
    return words;
}

double rawNumber(MModbusTag::ValueType type, quint64 bits)
{
    switch (type) {
    case MModbusTag::Int16:
        // Narrowing to 16 bits before the signed cast restores the sign: 0xfffe becomes -2, not
        // 65534.
        return double(qint16(quint16(bits)));
    case MModbusTag::Int32:
        return double(qint32(quint32(bits)));
    case MModbusTag::Float32: {
        const quint32 b = quint32(bits);
        float f;
        std::memcpy(&f, &b, sizeof f);
        return double(f);
    }
    case MModbusTag::Float64: {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    case MModbusTag::Bool:
    case MModbusTag::UInt16:
    case MModbusTag::UInt32:
        break;
    }
    return double(bits);
}

// The inclusive range of raw numbers an integer type holds.
void integerRange(MModbusTag::ValueType type, double *low, double *high)
{
    switch (type) {
    case MModbusTag::Int16:
        *low = -32768.0;
        *high = 32767.0;
        return;
    case MModbusTag::Int32:
        *low = -2147483648.0;
        *high = 2147483647.0;
        return;
    case MModbusTag::UInt32:
        *low = 0.0;
        *high = 4294967295.0;
        return;
    case MModbusTag::Bool:
    case MModbusTag::UInt16:
    case MModbusTag::Float32:
    case MModbusTag::Float64:
        break;
    }
    *low = 0.0;
    *high = 65535.0;
}

// The register content for the raw number `raw` of a non-Bool type; false when it does not fit.
bool rawBits(MModbusTag::ValueType type, double raw, quint64 *bits)
{
    if (type == MModbusTag::Float64) {
        std::memcpy(bits, &raw, sizeof raw);
        return true;
    }
    if (type == MModbusTag::Float32) {
        // Checked before narrowing, since converting a double beyond the range of float is
        // undefined behaviour.
        if (std::fabs(raw) > double(std::numeric_limits<float>::max()))
            return false;
        const float f = float(raw);
        quint32 b;
        std::memcpy(&b, &f, sizeof b);
        *bits = b;
        return true;
    }
    double low;
    double high;
    integerRange(type, &low, &high);
    // Rounding comes before the range check, so 65535.4 still fits UInt16 as 65535. A negative
    // number then goes through qint64 and the mask to two's complement: -2 as Int16 gives 0xfffe.
    const double rounded = std::nearbyint(raw);
    if (rounded < low || rounded > high)
        return false;
    *bits = quint64(qint64(rounded)) &
            (type == MModbusTag::Int16 || type == MModbusTag::UInt16 ? 0xffffu : 0xffffffffu);
    return true;
}

} // namespace

QVariant decodeValue(const MModbusTag &tag, const quint16 *words)
{
    const TagData &t = TagData::of(tag);
    if (t.valueType == MModbusTag::Bool)
        return QVariant(words[0] != 0);
    const double raw = rawNumber(t.valueType, joinWords(t, words));
    // A double holds every 16-bit and 32-bit integer exactly, so the detour through `raw` loses
    // nothing here.
    if (isIntegerType(t.valueType) && unscaled(t))
        return QVariant(qlonglong(raw));
    return QVariant(raw * t.scale + t.offset);
}

bool encodeValue(const MModbusTag &tag, const QVariant &value, QVector<quint16> *words,
                 QString *error)
{
    const TagData &t = TagData::of(tag);
    // Returns false so that a failing check can return it directly; `words` is left untouched, and
    // `error` may be null.
    auto refuse = [&t, &value, error](const QString &why) {
        if (error)
            *error = QStringLiteral("tag '%1': value '%2' %3").arg(t.name, value.toString(), why);
        return false;
    };
    if (t.valueType == MModbusTag::Bool) {
        if (value.userType() != QMetaType::Bool)
            return refuse(QStringLiteral("is not true or false"));
        *words = QVector<quint16>{quint16(value.toBool() ? 1 : 0)};
        return true;
    }
    bool ok = false;
    const double engineering = value.toDouble(&ok);
    // A bool would convert to 0 or 1 without complaint, so it is refused by type.
    if (!ok || value.userType() == QMetaType::Bool || !std::isfinite(engineering))
        return refuse(QStringLiteral("is not a finite number"));
    // Undoes decodeValue: with scale 0.5 and offset 10, the value 25 gives raw 30. A scale of 0
    // yields infinity or NaN, which the next check refuses.
    const double raw = (engineering - t.offset) / t.scale;
    quint64 bits = 0;
    if (!std::isfinite(raw) || !rawBits(t.valueType, raw, &bits)) {
        return refuse(QStringLiteral("is outside the range of %1 registers")
                          .arg(MModbusTag::valueTypeName(t.valueType)));
    }
    *words = splitWords(t, bits);
    return true;
}

// The type decodeValue returns for this tag; its conditions must stay the same as those there.
int valueTypeId(const MModbusTag &tag)
{
    const TagData &t = TagData::of(tag);
    if (t.valueType == MModbusTag::Bool)
        return QMetaType::Bool;
    return isIntegerType(t.valueType) && unscaled(t) ? QMetaType::LongLong : QMetaType::Double;
}

} // namespace kelvora::modbus
