#ifndef KELVORA_TOOL_SQLSOURCE_H
#define KELVORA_TOOL_SQLSOURCE_H

// What kelvora-tool reads from an SQL database through the SQL module. A tool built without
// the module (Qt SQL missing) has the same functions, which fail saying so.

#include <QDateTime>
#include <QString>

#include <functional>

class MDataSet;
class MTrendGroup;

// Puts each row that the SELECT `query` gives on the database `connection` (an SQLite file or
// a postgresql:// text, opened read-only) in turn into record 0 of `record` and calls `onRow`
// with its number, from 1; rows are read as they arrive, so memory does not grow with their
// number. Each result column must name a field of `record`, and its values convert to that
// field's value type. False with `error` (naming the row and column of a value that does not
// convert, never a password) when the connection or the query fails.
bool readSqlRows(const QString &connection, const QString &query, MDataSet &record,
                 const std::function<void(int row)> &onRow, QString &error);

// Replaces the points of each curve of `group` with the history of the tag named as the curve
// (MSqlHistory's table) from `from` to `to`, read for a trend `columns` pixels wide, and makes
// that range the time axis's. A point's x is its time in seconds from `from`. False with
// `error` for a connection, table or read that fails.
bool readHistoryCurves(const QString &connection, const QDateTime &from, const QDateTime &to,
                       int columns, MTrendGroup &group, QString &error);

#endif
