/*
 * Reads a table's columns from the SQLite or PostgreSQL catalogue and turns the declared type
 * names into the value type codes used elsewhere. readTable() is the entry: it fills an SqlTable
 * through readDeclaredTypes(), which passes each type through mapDeclaredType(), and then marks
 * the primary key columns. A column whose type finds no mapping keeps code 0 and does not make the
 * read fail. The last functions are small helpers for running prepared statements and rolling
 * back.
 */
#include "sqlcolumns_p.h"

#include <datamodel/mdatafieldtype.h>

#include <QMetaType>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

namespace kelvora {
namespace sql {

namespace {

struct TypeName
{
    const char *name;
    int valueType;
};

// Declared type names, lower case, without size; Qt 5's QVariant::Type numbers.
const TypeName typeNames[] = {
    {"boolean", 1},
    {"bool", 1},
    {"smallint", 2},
    {"int2", 2},
    {"integer", 2},
    {"int", 2},
    {"int4", 2},
    {"mediumint", 2},
    {"bigint", 4},
    {"int8", 4},
    {"real", 6},
    {"float", 6},
    {"float4", 6},
    {"float8", 6},
    {"double", 6},
    {"double precision", 6},
    {"unsigned big int", 4},
    {"numeric", 6},
    {"decimal", 6},
    {"text", 10},
    {"varchar", 10},
    {"character varying", 10},
    {"char", 10},
    {"character", 10},
    {"nchar", 10},
    {"nvarchar", 10},
    {"clob", 10},
    {"bytea", 12},
    {"blob", 12},
    {"date", 14},
    {"time", 15},
    {"time without time zone", 15},
    {"datetime", 16},
    {"timestamp", 16},
    {"timestamp without time zone", 16},
    {"timestamp with time zone", 16},
    {"timestamptz", 16},
};

bool isPostgres(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

// Appends the columns in table order. A missing table is no failure here: both catalogue queries
// then give no rows, and readTable() turns the empty list into an error.
bool readDeclaredTypes(QSqlDatabase &db, const QString &escapedName, QVector<SqlColumn> &columns,
                       QString &error)
{
    QSqlQuery query(db);
    // Set before the query runs, so that the driver need not keep rows already passed.
    query.setForwardOnly(true);
    bool ok = false;
    if (isPostgres(db)) {
        ok = query.prepare(QStringLiteral(
            "SELECT a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
            "WHERE a.attrelid = to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped "
            "ORDER BY a.attnum"));
        // to_regclass parses its text as an SQL identifier, so the name is bound with its quotes;
        // without them PostgreSQL would fold upper case letters to lower case.
        query.addBindValue(escapedName);
        ok = ok && query.exec();
    } else {
        ok = query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(escapedName));
    }
    if (!ok) {
        error = query.lastError().text();
        return false;
    }
    const int nameColumn = isPostgres(db) ? 0 : 1;
    const int typeColumn = isPostgres(db) ? 1 : 2;
    while (query.next()) {
        SqlColumn column;
        column.name = query.value(nameColumn).toString();
        column.declaredType = query.value(typeColumn).toString();
        mapDeclaredType(column.declaredType, !isPostgres(db), column);
        columns.append(column);
    }
    return true;
}

} // namespace

// Compares with case and gives -1 when no column matches; prepareTables() relies on that to find
// columns an older table lacks.
int SqlTable::indexOf(const QString &columnName) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name == columnName)
            return i;
    }
    return -1;
}

const SqlColumn *SqlTable::keyColumn() const
{
    const SqlColumn *key = nullptr;
    for (const SqlColumn &column : columns) {
        if (!column.primaryKey)
            continue;
        // A key of several columns has no single key column, so the result is null, just as for a
        // table without a key.
        if (key)
            return nullptr;
        key = &column;
    }
    return key;
}

namespace {

// A declared SQLite type outside the names above, by SQLite's rules of column affinity
// (https://www.sqlite.org/datatype3.html, 3.1) in their order: INTEGER affinity keeps 64
// bits, an empty type keeps each value as stored (code 0, no conversion), and NUMERIC
// affinity (anything else) gets no value type, since it holds integers, reals and text alike.
int sqliteAffinityType(const QString &name)
{
    if (name.contains(QLatin1String("int")))
        return 4;
    if (name.contains(QLatin1String("char")) || name.contains(QLatin1String("clob")) ||
        name.contains(QLatin1String("text")))
        return 10;
    if (name.contains(QLatin1String("blob")))
        return 12;
    if (name.contains(QLatin1String("real")) || name.contains(QLatin1String("floa")) ||
        name.contains(QLatin1String("doub")))
        return 6;
    return 0;
}

// Matches the whole name, so the caller must already have lowered its case and removed any size.
int namedType(const QString &name)
{
    for (const TypeName &t : typeNames) {
        if (name == QLatin1String(t.name))
            return t.valueType;
    }
    return 0;
}

} // namespace

// Sets valueType, size and untyped afresh. "varchar(40)" becomes "varchar" with type 10 and size
// 40; "numeric(10,2)" gets type 6 and size 0, because only text keeps its size.
void mapDeclaredType(const QString &declaredType, bool sqlite, SqlColumn &column)
{
    // A precision or size may stand anywhere: "timestamp(3) with time zone", "numeric(10,2)".
    static const QRegularExpression precision(
        QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*[-+]?\\d+\\s*)?\\)"));
    column.valueType = 0;
    column.size = 0;
    column.untyped = false;
    QString name = declaredType.toLower();
    // Must come before the removal below, which takes away the digits that the size is read from.
    const QRegularExpressionMatch match = precision.match(name);
    name.remove(precision);
    name = name.simplified();
    if (sqlite && name.isEmpty()) {
        // Tells a column declared without a type from one whose type is unknown, since both have
        // code 0.
        column.untyped = true;
        return;
    }
    column.valueType = namedType(name);
    // SQLite keeps every integer in 64 bits, whatever the declared name.
    if (sqlite && (column.valueType == 0 || column.valueType == 2))
        column.valueType = sqliteAffinityType(name);
    if (column.valueType == 10 && match.hasMatch())
        column.size = match.captured(1).toInt();
}

int valueTypeOfDriverType(int typeId, bool sqlite)
{
    // Qt's SQLite driver names INTEGER columns int, but SQLite keeps 64 bits in them.
    if (sqlite && typeId == QMetaType::Int)
        return QMetaType::LongLong;
    switch (typeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return typeId;
    default:
        return 0;
    }
}

bool readTable(QSqlDatabase &db, const QString &tableName, SqlTable &table, QString &error)
{
    // Clears what the caller's table held, so a failed read leaves no columns of an earlier one.
    table = SqlTable();
    table.name = tableName;
    const QString escaped = db.driver()->escapeIdentifier(tableName, QSqlDriver::TableName);
    // An empty name skips the query and ends in the "no table" error below.
    if (!tableName.isEmpty() && !readDeclaredTypes(db, escaped, table.columns, error)) {
        error = QStringLiteral("cannot read the columns of table '%1': %2").arg(tableName, error);
        return false;
    }
    // The catalogue lists no column for a table that does not exist.
    if (table.columns.isEmpty()) {
        error = QStringLiteral("the database has no table '%1'").arg(tableName);
        return false;
    }
    const QSqlIndex key = db.primaryIndex(tableName);
    for (int i = 0; i < key.count(); ++i) {
        const int position = table.indexOf(key.fieldName(i));
        if (position >= 0)
            table.columns[position].primaryKey = true;
    }
    return true;
}

// The caller owns the returned field.
MDataFieldType *newField(const SqlColumn &column)
{
    auto *field = new MDataFieldType;
    field->name = column.name;
    field->alias = column.name;
    field->typeName = column.declaredType;
    field->valueTypeId = column.valueType;
    field->size = column.size;
    field->isKey = column.primaryKey;
    return field;
}

QString unsupportedType(const SqlColumn &column, const QString &table)
{
    // The three texts are filled in by one arg() call, so a "%1" inside a column or table name is
    // not replaced in turn.
    return QStringLiteral("column '%1' of table '%2' has the type '%3', which no value type "
                          "holds (supported: integers, boolean, floating point and numeric, "
                          "text, binary, date, time, timestamp)")
        .arg(column.name, table, column.declaredType);
}

// Binds the values by position, in the order of the question marks. After false, the reason is in
// the query's lastError().
bool execPrepared(QSqlQuery &query, const QString &statement, const QVariantList &values)
{
    if (!query.prepare(statement))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

// A failed rollback can replace the connection's last error, so callers copy that text first, as
// create() and summarize() do.
void abandonTransaction(QSqlDatabase &db)
{
    // cppcheck-suppress ignoredReturnErrorCode
    db.rollback();
}

} // namespace sql
} // namespace kelvora
