/*
 * Runs one statement and hands out its rows, either straight from the query or in batches fetched
 * from a server-side cursor inside a transaction. Callers use start() first, then next() until it
 * returns false, reading value() after each true, and finish() last to commit. A transaction still
 * open at destruction is rolled back.
 */
#include "sqlrows_p.h"

#include <QSqlError>

namespace kelvora {
namespace sql {

namespace {

const char cursorName[] = "kelvora_rows";
// Rows a cursor gives at a time: few enough that a batch of wide rows stays small.
constexpr int batchRows = 1000;

} // namespace

RowStream::RowStream(QSqlDatabase database, const RowStreamOptions &rowOptions)
    : db(database), options(rowOptions), query(database)
{
    query.setForwardOnly(true);
}

// Rolls nothing back after a successful finish(), which clears inTransaction; a failed start() or
// a reader that stops early relies on this.
RowStream::~RowStream()
{
    abandon();
}

bool RowStream::exec(QSqlQuery &on, const QString &statement, QString &error)
{
    if (on.exec(statement))
        return true;
    error = on.lastError().text().trimmed();
    lastCode = on.lastError().nativeErrorCode();
    return false;
}

bool RowStream::start(const QString &statement, QString &error)
{
    QSqlQuery control(db);
    // A cursor declared without WITH HOLD lives only inside a transaction, so reading through one
    // opens a transaction even when writes are allowed.
    if (options.readOnlyTransaction || options.cursor) {
        const QString begin = options.readOnlyTransaction
                                  ? QStringLiteral("START TRANSACTION READ ONLY")
                                  : QStringLiteral("START TRANSACTION");
        if (!exec(control, begin, error))
            return false;
        inTransaction = true;
    }
    if (!options.cursor) {
        if (!exec(query, statement, error))
            return false;
        columns = query.record();
        return true;
    }
    if (!exec(control,
              QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR %2")
                  .arg(QLatin1String(cursorName), statement),
              error))
        return false;
    cursorOpen = true;
    // The first batch is fetched here because DECLARE returns no columns; they come with the FETCH
    // result.
    if (!fetchBatch(error))
        return false;
    columns = query.record();
    return true;
}

bool RowStream::fetchBatch(QString &error)
{
    if (!exec(query,
              QStringLiteral("FETCH FORWARD %1 FROM %2")
                  .arg(batchRows)
                  .arg(QLatin1String(cursorName)),
              error))
        return false;
    // A short batch means the cursor is used up: 2500 rows come as 1000, 1000 and 500. A size of
    // -1, unknown to the driver, proves nothing, so fetching goes on until a batch is empty.
    lastBatch = query.size() >= 0 && query.size() < batchRows;
    return true;
}

QSqlRecord RowStream::record() const
{
    return columns;
}

bool RowStream::next(QString &error)
{
    if (query.next())
        return true;
    if (query.lastError().isValid()) {
        error = query.lastError().text().trimmed();
        lastCode = query.lastError().nativeErrorCode();
        return false;
    }
    if (!options.cursor || lastBatch)
        return false;
    // With exactly 1000 rows the first batch is full, so this fetch brings none and next() returns
    // false with `error` untouched.
    return fetchBatch(error) && query.next();
}

QVariant RowStream::value(int column) const
{
    return query.value(column);
}

bool RowStream::finish(QString &error)
{
    query.finish();
    if (!inTransaction)
        return true;
    QSqlQuery control(db);
    if (cursorOpen &&
        !exec(control, QStringLiteral("CLOSE %1").arg(QLatin1String(cursorName)), error)) {
        // The rollback also drops the cursor, so a failed CLOSE is not retried.
        abandon();
        return false;
    }
    cursorOpen = false;
    if (!exec(control, QStringLiteral("COMMIT"), error)) {
        abandon();
        return false;
    }
    inTransaction = false;
    return true;
}

// Ends an open transaction after a failure or an early stop. What the rollback says adds
// nothing to the failure already found.
void RowStream::abandon()
{
    query.finish();
    if (!inTransaction)
        return;
    QSqlQuery control(db);
    // cppcheck-suppress ignoredReturnErrorCode
    control.exec(QStringLiteral("ROLLBACK"));
    inTransaction = false;
    cursorOpen = false;
}

} // namespace sql
} // namespace kelvora
