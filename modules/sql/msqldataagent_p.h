#ifndef KELVORA_SQL_MSQLDATAAGENT_P_H
#define KELVORA_SQL_MSQLDATAAGENT_P_H

#include "msqldataagent.h"
#include "sqlcolumns_p.h"
#include "sqlconnection_p.h"
#include "sqlrows_p.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

class MDataObject;
class MDataSet;
class MDataType;

namespace kelvora {
namespace sql {

// The PostgreSQL channel on which every write names its table.
constexpr char changeChannel[] = "kelvora_table_change";
// The dynamic properties through which a data set remembers what filled it.
constexpr char queryProperty[] = "kelvoraSqlQuery";
constexpr char fieldsProperty[] = "kelvoraSqlFields";

// A time limit in milliseconds for messages ("3 s", "1500 ms").
QString limitText(int milliseconds);

// One column of a result bound to a field of the set's data type.
struct ResultColumn
{
    int column;
    int field;
    // The running Qt's type id of the field's value type.
    int typeId;
};

// What a read runs and how its result's columns bind to the set's fields.
struct Read
{
    QString statement;
    QString tableName;
    SqlTable table;
    std::unique_ptr<RowStream> rows;
    QSqlRecord record;
    QVector<ResultColumn> bound;
    // The position in `bound` of the primary key, or -1.
    int keyColumn = -1;
};

// The values of one record a write stores: an INSERT of a record without key, else an UPDATE.
struct PendingRecord
{
    int record;
    // The fields whose values are written, in order.
    QVector<int> fields;
    bool insert;
};

// What one write stores, and where: the set's table, its key and the records to write.
struct WritePlan
{
    WritePlan() = default;
    // `key` points into `table`: a plan is not copied.
    WritePlan(const WritePlan &) = delete;
    WritePlan &operator=(const WritePlan &) = delete;

    QString tableName;
    SqlTable table;
    // The table's primary key column, in `table`.
    const SqlColumn *key = nullptr;
    // Per field of the data type, its column in `table`, or -1.
    QVector<int> columnOfField;
    // The field of the key, or -1.
    int keyField = -1;
    // With onlyField not negative: that one value of onlyRecord, changed or not.
    int onlyField = -1;
    QVector<PendingRecord> pending;
};

// The key the database gave a record that a write inserted.
struct NewKey
{
    int record;
    QVariant key;
};

// The private part of MSqlDataAgent. Helpers on the agent's database, such as MSqlHistory,
// record their errors and check the connection through it (see get()).
struct DataAgentPrivate
{
    using RowHandler = MSqlDataAgent::RowHandler;

    explicit DataAgentPrivate(MSqlDataAgent *agent) : q(agent) {}

    // The private part of `agent`, for helpers of the module.
    static DataAgentPrivate &get(const MSqlDataAgent &agent) { return *agent.d; }

    MSqlDataAgent *q;
    QString connectionName;
    QString connectionText;
    SqlConnectionSettings settings;
    QString lastError;
    bool suspect = false;
    bool readOnly = false;
    int connectTimeoutMs = 3000;
    int statementTimeoutMs = 30000;
    // True while readRows hands rows to its handler.
    bool readingRows = false;
    // How often a connection was opened: statements that helpers keep prepared belong to
    // the opening they were prepared on.
    quint64 openings = 0;

    bool isSqlite() const { return settings.isSqlite(); }
    QSqlDatabase connection() const { return QSqlDatabase::database(connectionName, false); }
    QString quoted(const QString &name, QSqlDriver::IdentifierType kind) const;
    QString withoutPassword(QString text) const;

    // Records `message` as errorString() (a password removed) and marks the connection for a
    // check on the next call; returns false.
    bool fail(const QString &message);
    // Checks the connection and opens it again when it was lost; false when that fails.
    bool ensureConnected();

    // The connection (msqldataagent.cpp).
    bool openConnection();
    bool configureSession();
    void closeConnection();

    // The phases of a read (sqlread.cpp): the statement, its run, the binding of its columns
    // to fields, and each row's values.
    bool checkNotReadingRows(const QString &what);
    bool failedRead(const QString &what, const QString &why, const QString &code);
    bool buildRead(const QString &sQuery, const QStringList &fields, const MDataType &type,
                   Read &read);
    bool runRead(Read &read, bool streaming);
    bool bindColumns(Read &read, const QStringList &fields, MDataType &type, bool streaming);
    bool storeRow(const Read &read, MDataSet &set, MDataObject &object, int row);
    bool collectRows(Read &read, MDataSet &set, std::vector<std::unique_ptr<MDataObject>> &rows);
    bool handRows(Read &read, MDataSet &set, const RowHandler &onRow);
    bool handRow(const RowHandler &onRow, int row);
    void acknowledgeRead(MDataSet &set, std::vector<std::unique_ptr<MDataObject>> &rows,
                         const QString &sQuery, const QStringList &fields) const;

    // The phases of a write (sqlwrite.cpp): what to write, the statements, the binding of the
    // values, the run in one transaction, and the records' acknowledgement.
    bool planWrite(MDataSet &set, int onlyField, int onlyRecord, WritePlan &plan);
    QString writeStatement(const WritePlan &plan, const PendingRecord &pending) const;
    bool bindValues(QSqlQuery &query, MDataSet &set, const PendingRecord &pending,
                    QString &failure) const;
    bool executeWrite(MDataSet &set, const WritePlan &plan, QVector<NewKey> &newKeys);
    void acknowledgeWrite(MDataSet &set, const WritePlan &plan,
                          const QVector<NewKey> &newKeys) const;
    bool writeValues(MDataSet &set, int onlyField, int onlyRecord);
    bool begin(const QString &table);
    bool commit(const QString &table);
    QVariant insertRecord(const QVariant &id, const QString &sTable);
    bool deleteRecords(const QString &sTable, const QList<QVariant> &ids);
};

} // namespace sql
} // namespace kelvora

#endif
