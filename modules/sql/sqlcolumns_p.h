#ifndef KELVORA_SQL_SQLCOLUMNS_P_H
#define KELVORA_SQL_SQLCOLUMNS_P_H

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <QVector>

class MDataFieldType;

namespace kelvora {
namespace sql {

// The columns of a real table as the database declares them, and the value type each one
// gets. Qt's SQLite driver reports the declared type BIGINT or DOUBLE PRECISION as text, so
// the declared type text is read from the database's own catalogue on both backends and
// mapped here, in one place.

struct SqlColumn
{
    QString name;
    QString declaredType;
    // The value-type code (Qt 5's QVariant::Type number), 0 for a type that has none here.
    int valueType = 0;
    int size = 0;
    bool primaryKey = false;
    // An SQLite column declared without a type: its values stay as stored.
    bool untyped = false;
};

struct SqlTable
{
    QString name;
    QVector<SqlColumn> columns;

    // The position of the column `name`, or -1.
    int indexOf(const QString &name) const;
    // The primary key column: the only column of the primary key, or null when the table has
    // none or one of several columns.
    const SqlColumn *keyColumn() const;
};

// Sets the value-type code, size and `untyped` of `column` for a declared column type
// ("VARCHAR(40)", "double precision", "timestamp(3) with time zone", ...) of SQLite (by its
// affinity rules) or PostgreSQL; code 0 for a type outside the supported set.
void mapDeclaredType(const QString &declaredType, bool sqlite, SqlColumn &column);

// The value-type code for a value type the driver reports for a result column; 0 when none.
int valueTypeOfDriverType(int typeId, bool sqlite);

// A new field for `column`: its name (also the alias), declared type, value type, size and
// key; the caller owns it.
MDataFieldType *newField(const SqlColumn &column);

// The error for a column of `table` whose type no value type holds.
QString unsupportedType(const SqlColumn &column, const QString &table);

// Prepares `statement` on `query`, binds `values` in order and runs it; false with the
// query's error when either step fails.
bool execPrepared(QSqlQuery &query, const QString &statement, const QVariantList &values);

// Ends the open transaction of `db` after a failure. What the rollback itself says adds
// nothing to the failure already found, and the server drops the transaction of a lost
// connection anyway.
void abandonTransaction(QSqlDatabase &db);

// Reads the columns of `tableName` from `db`. False, with `error` naming the table, when the
// database has no such table or its catalogue cannot be read.
bool readTable(QSqlDatabase &db, const QString &tableName, SqlTable &table, QString &error);

} // namespace sql
} // namespace kelvora

#endif
