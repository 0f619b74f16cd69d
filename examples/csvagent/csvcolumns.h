#ifndef KELVORA_CSVCOLUMNS_H
#define KELVORA_CSVCOLUMNS_H

#include "csvtext.h"

#include <QVariant>
#include <QVector>

class MDataFieldType;
class MDataSet;
class MDataType;

/// The columns of a CSV header bound to the fields of a data type by name, and the
/// conversion of a row's cells into values of those fields.
///
/// A cell of a text field (value-type code 0, QVariant::String, or a type that text does not
/// convert to) is taken as it is. Any other cell is trimmed and converted to the type whose
/// QVariant::Type number (as Qt 5 numbers types, on every Qt) is the field's `valueTypeId`;
/// an empty cell gives no value (an invalid QVariant), a cell that does not convert makes the
/// row malformed. An integer
/// cell must fit the field's integer type (64 bits for LongLong and ULongLong): one out of
/// its range makes the row malformed rather than wrapping around.
class CsvColumns
{
public:
    /// What a header name that names no field of the data type gets.
    enum UnknownName
    {
        AddStringField,
        IgnoreColumn
    };

    /// Binds each header cell to the field of that name in `type`. An empty name, or with
    /// `IgnoreColumn` an unknown one, leaves its column unused; with `AddStringField` an
    /// unknown name becomes a new string field of `type`.
    CsvColumns(const QStringList &header, MDataType &type, UnknownName unknown);

    /// The header cells whose columns are unused, in column order.
    const QStringList &UnusedNames() const;

    /// Writes the cells of `row` into record `nObjIndex` of `set`, whose data type must be
    /// the one the columns were bound to. A malformed row (a parse problem, another number
    /// of cells than the header, a cell that does not convert) writes nothing and returns
    /// false with `problem` saying why.
    bool StoreRow(const CsvRecord &row, MDataSet &set, int nObjIndex, QString &problem) const;

private:
    struct Column
    {
        QString name;
        int number;
        int fieldIndex;
        int valueType;
    };

    bool convertRow(const CsvRecord &row, QVector<QVariant> &values, QString &problem) const;

    QVector<Column> columns;
    QStringList unusedNames;
};

/// The names of the data type's fields in order, separated by ", ", for messages that list
/// what a name could have been.
QString fieldNameList(MDataType &type);

#endif
