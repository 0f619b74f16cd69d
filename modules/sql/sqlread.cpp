#include "msqldataagent_p.h"
#include "sqlstatement_p.h"
#include "sqlvalues_p.h"

#include "internal/qtcompat_p.h"

#include <datamodel/mdatafieldtype.h>
#include <datamodel/mdataobject.h>
#include <datamodel/mdataset.h>
#include <datamodel/mdatatype.h>

#include <QScopedValueRollback>
#include <QSqlField>

#include <utility>

namespace kelvora {
namespace sql {
namespace {

bool isSelect(const QString &query)
{
    const QString start = query.trimmed().left(7).toLower();
    return start.startsWith(QLatin1String("select")) || start.startsWith(QLatin1String("with")) ||
           start.startsWith(QLatin1String("values"));
}

// The names of the fields of `type`, for messages.
QString fieldNames(MDataType &type)
{
    QStringList names;
    for (int i = 0; i < type.FieldNum(); ++i) {
        if (const MDataFieldType *field = type.FieldAt(i))
            names.append(field->name);
    }
    return names.join(QLatin1String(", "));
}

} // namespace
} // namespace sql
} // namespace kelvora

using namespace kelvora::sql;

// False with the reason while readRows is running: its cursor and transaction are open, and
// another read would end them.
bool DataAgentPrivate::checkNotReadingRows(const QString &what)
{
    if (!readingRows)
        return true;
    return fail(QStringLiteral("%1 is refused inside a row handler of readRows on the same "
                               "agent: that read is still running (use a second agent)")
                    .arg(what));
}

bool DataAgentPrivate::failedRead(const QString &what, const QString &why, const QString &code)
{
    // PostgreSQL's code for a statement it cancelled, as the statement time limit does.
    const QString limit =
        code == QLatin1String("57014")
            ? QStringLiteral(" (statement time limit %1)").arg(limitText(statementTimeoutMs))
            : QString();
    return fail(QStringLiteral("%1%2: %3").arg(what, limit, why));
}

// The statement of a read and the table whose declared types apply: the table `sQuery`, or
// the host's statement and the data type's table.
bool DataAgentPrivate::buildRead(const QString &sQuery, const QStringList &fields,
                                 const MDataType &type, Read &read)
{
    QSqlDatabase db = connection();
    const bool tableQuery = !isSelect(sQuery);
    read.tableName = tableQuery ? sQuery : type.typeName;
    QString error;
    if (!read.tableName.isEmpty() && !readTable(db, read.tableName, read.table, error))
        return fail(error);
    if (!tableQuery) {
        const auto dialect = isSqlite() ? Dialect::SQLite : Dialect::PostgreSQL;
        if (!singleStatement(sQuery, dialect, read.statement, error))
            return fail(QStringLiteral("the query is refused: %1").arg(error));
        return true;
    }
    QStringList columns;
    for (const QString &name : fields) {
        if (read.table.indexOf(name) < 0) {
            return fail(
                QStringLiteral("'%1' is not a column of table '%2'").arg(name, read.tableName));
        }
    }
    for (const SqlColumn &column : read.table.columns) {
        if (fields.isEmpty() || fields.contains(column.name))
            columns.append(quoted(column.name, QSqlDriver::FieldName));
    }
    read.statement =
        QStringLiteral("SELECT %1 FROM %2")
            .arg(columns.join(QLatin1String(", ")), quoted(read.tableName, QSqlDriver::TableName));
    if (const SqlColumn *key = read.table.keyColumn())
        read.statement += QStringLiteral(" ORDER BY ") + quoted(key->name, QSqlDriver::FieldName);
    return true;
}

// Runs the read's statement. Streaming reads go through a cursor on PostgreSQL.
bool DataAgentPrivate::runRead(Read &read, bool streaming)
{
    RowStreamOptions options;
    options.readOnlyTransaction = readOnly && !isSqlite();
    options.cursor = streaming && !isSqlite();
    read.rows = std::make_unique<RowStream>(connection(), options);
    QString error;
    if (!read.rows->start(read.statement, error))
        return failedRead(QStringLiteral("the query failed"), error, read.rows->nativeErrorCode());
    read.record = read.rows->record();
    return true;
}

// Binds the result's columns to fields: new ones for an empty data type, else by name.
// Streaming reads want a field for every column.
bool DataAgentPrivate::bindColumns(Read &read, const QStringList &fields, MDataType &type,
                                   bool streaming)
{
    const QSqlRecord &record = read.record;
    const bool newType = type.FieldNum() == 0;
    QVector<SqlColumn> resultColumns;
    for (int i = 0; i < record.count(); ++i) {
        if (!fields.isEmpty() && !fields.contains(record.fieldName(i)))
            continue;
        const int inTable = read.table.indexOf(record.fieldName(i));
        SqlColumn column;
        if (inTable >= 0) {
            column = read.table.columns.at(inTable);
        } else {
            column.name = record.fieldName(i);
            column.valueType =
                valueTypeOfDriverType(record.field(i).value().userType(), isSqlite());
            column.declaredType = QString::fromLatin1(record.field(i).value().typeName());
        }
        if (newType && column.valueType == 0 && !column.untyped) {
            return fail(unsupportedType(column, read.tableName.isEmpty() ? read.statement
                                                                         : read.tableName));
        }
        if (!newType && streaming && type.FieldIndex(column.name) < 0) {
            return fail(QStringLiteral("column '%1' of the query names no field (the fields: %2)")
                            .arg(column.name, fieldNames(type)));
        }
        resultColumns.append(column);
    }
    for (int i = 0, c = 0; i < record.count(); ++i) {
        if (!fields.isEmpty() && !fields.contains(record.fieldName(i)))
            continue;
        const SqlColumn &column = resultColumns.at(c++);
        if (newType)
            type.AddField(newField(column));
        const int field = type.FieldIndex(column.name);
        if (field < 0)
            continue;
        read.bound.append(
            {i, field, kelvora::internal::typeIdFromQt5Number(type.FieldAt(field)->valueTypeId)});
        if (column.primaryKey)
            read.keyColumn = static_cast<int>(read.bound.size()) - 1;
    }
    if (newType)
        type.typeName = read.tableName;
    return true;
}

// Converts the current row's values into `object`, row `row` counted from 1, their change
// flags set; false naming the row and column of a value that does not convert.
bool DataAgentPrivate::storeRow(const Read &read, MDataSet &set, MDataObject &object, int row)
{
    QVector<MDataFieldValue> &values = object.GetFieldList();
    if (values.size() < set.DataType().FieldNum())
        values.resize(set.DataType().FieldNum());
    for (const ResultColumn &b : read.bound) {
        QVariant value = read.rows->value(b.column);
        QString why;
        if (!convertToType(value, b.typeId, why)) {
            return fail(QStringLiteral("row %1, column '%2': %3")
                            .arg(QString::number(row), read.record.fieldName(b.column), why));
        }
        MDataFieldValue &stored = values[b.field];
        stored.value = std::move(value);
        stored.changed = true;
    }
    if (read.keyColumn >= 0)
        object.objId = values.at(read.bound.at(read.keyColumn).field).value;
    return true;
}

// Reads every row of the read into new records of the set's type, their change flags clear.
bool DataAgentPrivate::collectRows(Read &read, MDataSet &set,
                                   std::vector<std::unique_ptr<MDataObject>> &rows)
{
    MDataType &type = set.DataType();
    QString error;
    while (read.rows->next(error)) {
        auto object = std::make_unique<MDataObject>(&type);
        if (!storeRow(read, set, *object, static_cast<int>(rows.size()) + 1))
            return false;
        for (MDataFieldValue &value : object->GetFieldList())
            value.changed = false;
        rows.push_back(std::move(object));
    }
    if (!error.isEmpty() || !read.rows->finish(error)) {
        return failedRead(QStringLiteral("reading the rows failed"), error,
                          read.rows->nativeErrorCode());
    }
    return true;
}

// Replaces the records of `set` with `rows`, and has the set remember its query.
void DataAgentPrivate::acknowledgeRead(MDataSet &set,
                                       std::vector<std::unique_ptr<MDataObject>> &rows,
                                       const QString &sQuery, const QStringList &fields) const
{
    set.Clear();
    QVector<MDataObject *> &list = set.DataList();
    list.reserve(static_cast<int>(rows.size()));
    for (auto &row : rows)
        list.append(row.release());
    set.setProperty(queryProperty, sQuery);
    set.setProperty(fieldsProperty, fields);
}

// Calls `onRow` for row `row`, with the agent marked as reading rows meanwhile.
bool DataAgentPrivate::handRow(const RowHandler &onRow, int row)
{
    const QScopedValueRollback<bool> inHandler(readingRows, true);
    return onRow(row);
}

// Reads the rows one at a time into record 0 of `set` (made when missing), handing each on.
bool DataAgentPrivate::handRows(Read &read, MDataSet &set, const RowHandler &onRow)
{
    if (set.DataNum() == 0)
        set.DataList().append(new MDataObject(&set.DataType()));
    MDataObject &object = *set.DataAt(0);
    QString error;
    int row = 0;
    while (read.rows->next(error)) {
        if (!storeRow(read, set, object, ++row))
            return false;
        if (!handRow(onRow, row))
            return true;
    }
    if (!error.isEmpty() || !read.rows->finish(error)) {
        return failedRead(QStringLiteral("reading row %1 failed").arg(row + 1), error,
                          read.rows->nativeErrorCode());
    }
    return true;
}
