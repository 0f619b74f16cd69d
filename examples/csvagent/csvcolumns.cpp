#include "csvcolumns.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"
#include "datamodel/mdatatype.h"
#include "internal/qtcompat_p.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

// The values an integer type holds.
struct IntegerRange
{
    int type;
    qlonglong lowest;
    qulonglong highest;
};

template <typename T> constexpr IntegerRange rangeOf(int type)
{
    return {type, qlonglong(std::numeric_limits<T>::min()),
            qulonglong(std::numeric_limits<T>::max())};
}

const IntegerRange integerRanges[] = {rangeOf<int>(QMetaType::Int),
                                      rangeOf<uint>(QMetaType::UInt),
                                      rangeOf<qlonglong>(QMetaType::LongLong),
                                      rangeOf<qulonglong>(QMetaType::ULongLong),
                                      rangeOf<short>(QMetaType::Short),
                                      rangeOf<ushort>(QMetaType::UShort),
                                      rangeOf<long>(QMetaType::Long),
                                      rangeOf<ulong>(QMetaType::ULong),
                                      rangeOf<char>(QMetaType::Char),
                                      rangeOf<signed char>(QMetaType::SChar),
                                      rangeOf<uchar>(QMetaType::UChar)};

const IntegerRange *integerRange(int valueType)
{
    const auto *end = std::end(integerRanges);
    const auto *found =
        std::find_if(std::begin(integerRanges), end,
                     [valueType](const IntegerRange &r) { return r.type == valueType; });
    return found == end ? nullptr : found;
}

QString typeName(int valueType)
{
    return QString::fromLatin1(QMetaType(valueType).name());
}

// The value of the integer `text` in the type of `range`, converted without wrapping; an
// empty text when it is one, else why not.
QString integerValue(const QString &text, const IntegerRange &range, QVariant &value)
{
    bool ok = false;
    if (range.lowest < 0) {
        const qlonglong n = text.toLongLong(&ok);
        ok = ok && n >= range.lowest && n <= qlonglong(range.highest);
        value = n;
    } else {
        const qulonglong n = text.toULongLong(&ok);
        ok = ok && n <= range.highest;
        value = n;
    }
    if (ok && kelvora::internal::convertVariant(value, range.type))
        return {};
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!digits.match(text).hasMatch())
        return QStringLiteral("does not convert to %1").arg(typeName(range.type));
    return QStringLiteral("does not fit %1, %2 to %3")
        .arg(typeName(range.type))
        .arg(range.lowest)
        .arg(range.highest);
}

bool isText(const QString &cell, int valueType)
{
    return valueType <= 0 || valueType == QMetaType::QString ||
           !kelvora::internal::canConvertVariant(QVariant(cell), valueType);
}

// The value of one cell for a field of `valueType`; an empty text when the cell converts,
// else why it does not.
QString cellValue(const QString &cell, int valueType, QVariant &value)
{
    if (isText(cell, valueType)) {
        value = cell;
        return {};
    }
    const QString trimmed = cell.trimmed();
    value = QVariant();
    if (trimmed.isEmpty())
        return {};
    if (const IntegerRange *range = integerRange(valueType))
        return integerValue(trimmed, *range, value);
    value = trimmed;
    return kelvora::internal::convertVariant(value, valueType)
               ? QString()
               : QStringLiteral("does not convert to %1").arg(typeName(valueType));
}

} // namespace

CsvColumns::CsvColumns(const QStringList &header, MDataType &type, UnknownName unknown)
{
    // Nothing here renames fields behind the data type's back, so a header of any width
    // binds at constant cost per column.
    const MDataType::LookupBatch batch(type);
    columns.reserve(header.size());
    for (int i = 0; i < header.size(); ++i) {
        const QString &name = header.at(i);
        if (!name.isEmpty() && unknown == AddStringField)
            type.AddStringField(name);
        const int index = name.isEmpty() ? -1 : type.FieldIndex(name);
        const MDataFieldType *field = type.FieldAt(index);
        columns.append({name, i + 1, index,
                        field ? kelvora::internal::typeIdFromQt5Number(field->valueTypeId) : 0});
        if (index < 0)
            unusedNames.append(name);
    }
}

const QStringList &CsvColumns::UnusedNames() const
{
    return unusedNames;
}

bool CsvColumns::convertRow(const CsvRecord &row, QVector<QVariant> &values, QString &problem) const
{
    if (!row.problem.isEmpty()) {
        problem = row.problem;
        return false;
    }
    if (row.cells.size() != columns.size()) {
        problem = QStringLiteral("%1 cells where the header has %2")
                      .arg(row.cells.size())
                      .arg(columns.size());
        return false;
    }
    values.resize(columns.size());
    for (int i = 0; i < columns.size(); ++i) {
        const Column &c = columns.at(i);
        if (c.fieldIndex < 0)
            continue;
        const QString why = cellValue(row.cells.at(i), c.valueType, values[i]);
        if (!why.isEmpty()) {
            problem = QStringLiteral("%1: %2 %3 (column %4)")
                          .arg(c.name, csvTextForMessage(row.cells.at(i)), why,
                               QString::number(c.number));
            return false;
        }
    }
    return true;
}

bool CsvColumns::StoreRow(const CsvRecord &row, MDataSet &set, int nObjIndex,
                          QString &problem) const
{
    QVector<QVariant> values;
    if (!convertRow(row, values, problem))
        return false;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).fieldIndex < 0)
            continue;
        MDataFieldValue v(values.at(i));
        set.SetFieldValueByIndex(v, columns.at(i).fieldIndex, nObjIndex);
    }
    return true;
}

QString fieldNameList(MDataType &type)
{
    QStringList names;
    for (int i = 0; i < type.FieldNum(); ++i) {
        if (const MDataFieldType *f = type.FieldAt(i))
            names.append(f->name);
    }
    return names.join(QStringLiteral(", "));
}
