#ifndef KELVORA_SQL_SQLROWS_P_H
#define KELVORA_SQL_SQLROWS_P_H

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

namespace kelvora {
namespace sql {

// How a statement's rows are read.
struct RowStreamOptions
{
    // In a transaction of its own that may not write (PostgreSQL).
    bool readOnlyTransaction = false;
    // Through a server-side cursor, a batch of rows at a time, so that the driver never holds
    // the whole result (PostgreSQL; the statement must then be a SELECT or VALUES).
    bool cursor = false;
};

// The rows of one statement, read forward only. On SQLite the driver steps the statement
// row by row; on PostgreSQL the driver holds a whole result, so a cursor bounds it to a
// batch.
class RowStream
{
public:
    RowStream(QSqlDatabase db, const RowStreamOptions &options);
    ~RowStream();
    RowStream(const RowStream &) = delete;
    RowStream &operator=(const RowStream &) = delete;

    // Runs `statement`; false with `error` (the driver's text) when it fails.
    bool start(const QString &statement, QString &error);
    // The result's columns, valid after start().
    QSqlRecord record() const;
    // Moves to the next row; false at the end, and then with `error` set when the read
    // failed.
    bool next(QString &error);
    // The value of column `column` of the current row.
    QVariant value(int column) const;
    // The native error code of the last failure ("57014" for a statement PostgreSQL
    // cancelled).
    QString nativeErrorCode() const { return lastCode; }
    // Ends the statement and its transaction; false with `error` when the commit fails.
    bool finish(QString &error);

private:
    bool exec(QSqlQuery &on, const QString &statement, QString &error);
    bool fetchBatch(QString &error);
    void abandon();

    QSqlDatabase db;
    RowStreamOptions options;
    QSqlQuery query;
    QSqlRecord columns;
    QString lastCode;
    bool inTransaction = false;
    bool cursorOpen = false;
    bool lastBatch = false;
};

} // namespace sql
} // namespace kelvora

#endif
