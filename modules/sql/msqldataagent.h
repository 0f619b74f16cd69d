#ifndef KELVORA_SQL_MSQLDATAAGENT_H
#define KELVORA_SQL_MSQLDATAAGENT_H

#include "kelvora_sql_export.h"

#include <dataaccess/mdataagent.h>

#include <QObject>

#include <functional>
#include <memory>

class QSqlDatabase;
namespace kelvora::sql {
struct DataAgentPrivate;
}

/// A data agent over a Qt SQL database: an embedded SQLite file by default, or a shared
/// PostgreSQL database.
///
/// The connection text names the database: an SQLite file name (empty or ":memory:" for a
/// database in memory), or `postgresql://user[:password]@host:port/database` with optional
/// `?host=/socket/folder&port=...` and other libpq options. Without a password in the text,
/// PostgreSQL's own PGPASSWORD and password file apply. No error text the agent gives shows a
/// password.
///
/// A data set filled by QueryData remembers its query, and its data type names the table
/// (`typeName`); the key field is the table's primary key, and each record's `objId` holds its
/// key. UpdateData writes the values whose change flags are set: a record without `objId` is
/// inserted, the others are updated. Every write runs in one transaction: on any error it is
/// rolled back, the change flags stay as they were, and the call returns false with
/// errorString() saying why. Table and column names are checked against the database's real
/// table before they reach SQL, quoted by the driver; values are always bound.
///
/// A statement the host gives is one statement: a text with a second one after a `;` (outside
/// quotes and comments) is refused. Values that do not convert to their field's value type
/// (a text "abc" in an integer field, a real 1.5 there, an integer beyond the field's range)
/// are errors naming the row and the column, never a value made up. SQLite keeps every
/// integer in 64 bits. SQLite stores neither NaN nor -0.0 (they read back as NULL and +0.0),
/// so a write of either there is refused; PostgreSQL stores both as they are.
///
/// A read-only agent (setReadOnly, for programs that only read) opens an SQLite file
/// read-only and never creates it, and on PostgreSQL runs its session and each of its reads
/// in read-only transactions; its writes are refused. Connecting waits at most
/// connectTimeout() and a statement runs at most statementTimeout(); an error of either
/// names its limit.
///
/// After a failed call, the next call first checks the connection and opens it again when it
/// was lost (a server restart). On PostgreSQL every write notifies the other stations, whose
/// agents emit tableChanged; SQLite has no other stations and emits nothing.
///
/// The agent owns its connection, which lives in the thread that connected it. MDataAgent's
/// destructor is not virtual: delete the agent as an MSqlDataAgent (or through QObject).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor" // as MDataAgent, see there
class KELVORA_SQL_EXPORT MSqlDataAgent : public QObject, public MDataAgent
{
    Q_OBJECT

public:
    /// Not connected.
    explicit MSqlDataAgent(QObject *parent = nullptr);
    /// Closes the connection.
    ~MSqlDataAgent() override;

    using MDataAgent::InsertData;
    using MDataAgent::QueryData;
    using MDataAgent::UpdateField;

    /// Opens the database the connection text `sConnection` names (see the class), closing a
    /// connection the agent had. False with errorString() for a text that names no database, a
    /// missing driver, and a database that refuses the connection (wrong password, no
    /// server).
    bool Connect(const QString &sConnection) override;
    /// Closes the connection when `sConnection` is empty or the text it was opened with.
    bool DisConnect(const QString &sConnection) override;
    /// Replaces the fields of `type` with the columns of the table `sTable`, or only those
    /// named in `fields`: name, value-type code, size of sized text columns, and the primary
    /// key as key field; `typeName` becomes the table's name. False for an unknown table, a
    /// name in `fields` that is not its column, and a column of a type no value type holds.
    bool QueryMeta(const QString &sTable, MDataType &type, const QStringList &fields) override;
    /// As QueryMeta.
    bool QueryMetaByName(const QString &sTable, MDataType &type,
                         const QStringList &fields) override;
    /// Fills `set` with the rows of the table `sQuery`, or of a SELECT the host gives (limited
    /// to the columns in `fields` when that is not empty). An empty data type first receives
    /// the columns as fields (as QueryMeta); otherwise result columns fill the fields of the
    /// same name and other columns are left out. The table of a SELECT is the set's
    /// `typeName` when the host set one. Rows are read forward only. The values read are
    /// unchanged; a NULL is an invalid value. On failure the set keeps its records.
    bool QueryData(const QString &sQuery, const QStringList &fields, MDataSet &set) override;
    /// QueryData with all columns.
    bool QueryData(const QString &sQuery, MDataSet &set) override;
    /// Runs the query that last filled `set` again; false for a set this agent did not fill.
    bool RegetData(MDataSet &set) override;
    /// Inserts a record with the key `id` and default values into the table `sTable`; gives
    /// its key, or an invalid QVariant on failure.
    QVariant InsertData(const QVariant &id, const QString &sTable) override;
    /// Inserts a record of default values into the table `sTable`; gives the key the
    /// database chose, or an invalid QVariant on failure.
    QVariant InsertData(const QString &sTable) override;
    /// Deletes the records with the keys `ids` from the table `sTable`; keys that match no
    /// record are not an error.
    bool DeleteData(const QString &sTable, const QList<QVariant> &ids) override;
    /// Writes the changed values of `set` to its table (see the class). An UPDATE that finds
    /// its record gone is an error. On success the written records are unchanged, and
    /// inserted records hold their new key in `objId` (and the key field).
    bool UpdateData(MDataSet &set) override;
    /// Writes field `nFieldIndex` of the stored record `nObjIndex` of `set`, changed or not;
    /// on success its change flag is cleared.
    bool UpdateField(MDataSet &set, int nFieldIndex, int nObjIndex) override;

    /// The host's handler of one row in readRows: `row` counts from 1. Returning false stops
    /// the reading.
    using RowHandler = std::function<bool(int row)>;

    /// Reads the rows of the table `sQuery`, or of the SELECT (or VALUES) the host gives, one
    /// at a time into record 0 of `set` (made when missing; the values read have their change
    /// flag set, the fields without a column keep theirs), calling `onRow` after each, so
    /// that memory does not grow with the number of rows. An empty data type first receives
    /// the columns as fields (as QueryData); with a filled one, each result column must name
    /// a field, and its values are converted to that field's value type. False with
    /// errorString() for a query that fails, a column that names no field, and a value that does
    /// not convert (naming its row and column); rows before it were handed on already.
    /// Stopped by `onRow`, it returns true. From inside `onRow`, readRows and QueryData (and
    /// RegetData) on the same agent are refused with an error: the read's cursor and
    /// transaction are still open; a second agent reads beside it.
    bool readRows(const QString &sQuery, MDataSet &set, const RowHandler &onRow);

    /// Makes the agent one that only reads (see the class); takes effect at the next Connect.
    void setReadOnly(bool readOnly);
    /// True for an agent that only reads. False by default.
    bool isReadOnly() const;
    /// The longest wait for a connection, in milliseconds (3000 by default); PostgreSQL counts
    /// it in whole seconds, at least 2. Takes effect at the next Connect. A value below 1 is
    /// taken as 1.
    void setConnectTimeout(int milliseconds);
    /// The longest wait for a connection, in milliseconds.
    int connectTimeout() const;
    /// The longest time a statement may run, in milliseconds (30000 by default); on SQLite,
    /// the longest wait for a locked database. Takes effect at the next Connect. A value below
    /// 1 is taken as 1.
    void setStatementTimeout(int milliseconds);
    /// The longest time a statement may run, in milliseconds.
    int statementTimeout() const;

    /// What the last call that returned false found wrong.
    QString errorString() const;
    /// The connection, for helpers on the same database such as MSqlHistory; invalid when
    /// not connected. The agent stays its owner. Include QSqlDatabase to use it.
    QSqlDatabase database() const;
    /// True when connected to PostgreSQL.
    bool isPostgres() const;

signals:
    /// Another station wrote to the table `table` of the same PostgreSQL database.
    void tableChanged(const QString &table);

private:
    friend struct kelvora::sql::DataAgentPrivate;
    std::unique_ptr<kelvora::sql::DataAgentPrivate> d;
};
#pragma GCC diagnostic pop

#endif
