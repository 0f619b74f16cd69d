#ifndef KELVORA_TOOL_SQLSOURCE_H
#define KELVORA_TOOL_SQLSOURCE_H

// What kelvora-tool reads from an SQL database through the SQL module. A tool built without
// the module (Qt SQL missing) has the same functions, which fail saying so.

#include <QDateTime>
#include <QString>

class MDataSet;
class MTrendGroup;

// Fills `rows` with what the SELECT `query` gives on the database `connection` (an SQLite
// file or a postgresql:// text). False with `error`, which never shows a password.
bool readSqlRows(const QString &connection, const QString &query, MDataSet &rows, QString &error);

// Replaces the points of each curve of `group` with the history of the tag named as the curve
// (MSqlHistory's table) from `from` to `to`, read for a trend `columns` pixels wide, and makes
// that range the time axis's. A point's x is its time in seconds from `from`. False with
// `error` for a connection, table or read that fails.
bool readHistoryCurves(const QString &connection, const QDateTime &from, const QDateTime &to,
                       int columns, MTrendGroup &group, QString &error);

#endif
