/*
 * Binds the columns of a CSV header to the fields of a data type, then turns the text cells of
 * each row into typed values and writes them into a data set. The constructor resolves names once
 * and keeps each field's index and value type, so the type's fields must keep their positions
 * while the object is in use. Storing a row first converts all bound cells and writes only if none
 * failed, so a refused row leaves the set untouched.
 */
#include "csvcolumns.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"
#include "datamodel/mdatatype.h"
#include "datamodel/mintegervalue.h"
#include "internal/qtcompat_p.h"

namespace {

QString typeName(int valueType)
{
    return QString::fromLatin1(QMetaType(valueType).name());
}

// The value of the integer `text` in the integer type `valueType` of `range`, converted
// without wrapping; an empty text when it is one, else why not.
QString integerValue(const QString &text, int valueType, const MIntegerRange &range,
                     QVariant &value)
{
    value = text;
    switch (convertToInteger(value, valueType)) {
    case MIntegerConversion::Converted:
        return {};
    case MIntegerConversion::OutOfRange:
        return QStringLiteral("does not fit %1, %2 to %3")
            .arg(typeName(valueType))
            .arg(range.lowest)
            .arg(range.highest);
    default:
        return QStringLiteral("does not convert to %1").arg(typeName(valueType));
    }
}

// A cell stays text when its field has no value type, is a string, or has a type no string can
// convert to; such cells are never refused.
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
    // Only typed cells are trimmed; text cells keep their spaces. A blank typed cell counts as no
    // value, an invalid QVariant, and not as an error.
    const QString trimmed = cell.trimmed();
    value = QVariant();
    if (trimmed.isEmpty())
        return {};
    if (MIntegerRange range; integerRangeOf(valueType, range))
        return integerValue(trimmed, valueType, range, value);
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
        // The lookup follows any AddStringField() so that a name just added is found. An unnamed
        // column gets -1, which keeps it out of every row.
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
    // Short rows are not padded: 3 cells under a header of 4 refuse the row.
    if (row.cells.size() != columns.size()) {
        problem = QStringLiteral("%1 cells where the header has %2")
                      .arg(row.cells.size())
                      .arg(columns.size());
        return false;
    }
    // Values are placed by column, not by field; unbound columns keep an invalid entry so both
    // lists stay aligned.
    values.resize(columns.size());
    for (int i = 0; i < columns.size(); ++i) {
        const Column &c = columns.at(i);
        // Text in an unbound column is never converted, so it cannot refuse the row.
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
    // Writes run left to right, so if two columns share a field, the later cell is written last.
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
