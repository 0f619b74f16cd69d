#include "csvcolumns.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"
#include "datamodel/mdatatype.h"

namespace {

bool isText(const QString &cell, int valueType)
{
    return valueType <= 0 || valueType == QMetaType::QString ||
           !QVariant(cell).canConvert(valueType);
}

// The value of one cell for a field of `valueType`; false when the cell does not convert.
bool cellValue(const QString &cell, int valueType, QVariant &value)
{
    if (isText(cell, valueType)) {
        value = cell;
        return true;
    }
    const QString trimmed = cell.trimmed();
    if (trimmed.isEmpty()) {
        value = QVariant();
        return true;
    }
    value = trimmed;
    return value.convert(valueType);
}

} // namespace

CsvColumns::CsvColumns(const QStringList &header, MDataType &type, UnknownName unknown)
{
    // Nothing here renames fields behind the data type's back, so a header of any width
    // binds at constant cost per column.
    const MDataType::LookupBatch batch(type);
    columns.reserve(header.size());
    for (const QString &name : header) {
        if (!name.isEmpty() && unknown == AddStringField)
            type.AddStringField(name);
        const int index = name.isEmpty() ? -1 : type.FieldIndex(name);
        const MDataFieldType *field = type.FieldAt(index);
        columns.append({name, index, field ? field->valueTypeId : 0});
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
        if (c.fieldIndex >= 0 && !cellValue(row.cells.at(i), c.valueType, values[i])) {
            problem = QStringLiteral("%1: \"%2\" does not convert to %3")
                          .arg(c.name, row.cells.at(i),
                               QString::fromLatin1(QMetaType::typeName(c.valueType)));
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
