#include "msqldataagent_p.h"
#include "sqlvalues_p.h"

#include <datamodel/mdatafieldtype.h>
#include <datamodel/mdataobject.h>
#include <datamodel/mdataset.h>
#include <datamodel/mdatatype.h>

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace kelvora {
namespace sql {
namespace {

// The value to bind for `value` on the backend, or false with `why` for one the backend
// would not store as it is: SQLite keeps NaN as NULL and -0.0 as 0, and Qt's PostgreSQL
// driver sends -0.0 as 0, which a text "-0" avoids.
bool storableValue(const QVariant &value, bool sqlite, QVariant &bound, QString &why)
{
    bound = value;
    if (value.userType() != QMetaType::Double && value.userType() != QMetaType::Float)
        return true;
    const double x = value.toDouble();
    const bool negativeZero = x == 0.0 && std::signbit(x);
    if (sqlite && std::isnan(x)) {
        why = QStringLiteral("NaN, which SQLite would read back as NULL");
        return false;
    }
    if (sqlite && negativeZero) {
        why = QStringLiteral("-0.0, which SQLite would read back as 0");
        return false;
    }
    if (negativeZero)
        bound = QStringLiteral("-0");
    return true;
}

// A statement of a write prepared once for every record that writes the same fields the
// same way; a call holds a few at most.
struct PreparedWrite
{
    QVector<int> fields;
    bool insert;
    QSqlQuery query;
};

} // namespace
} // namespace sql
} // namespace kelvora

using namespace kelvora::sql;

bool DataAgentPrivate::begin(const QString &table)
{
    if (readOnly) {
        return fail(
            QStringLiteral("the agent only reads: it does not write to table '%1'").arg(table));
    }
    QSqlDatabase db = connection();
    if (!db.transaction()) {
        return fail(QStringLiteral("cannot start a transaction on table '%1': %2")
                        .arg(table, db.lastError().text()));
    }
    return true;
}

bool DataAgentPrivate::commit(const QString &table)
{
    QSqlDatabase db = connection();
    if (db.driverName() == QLatin1String("QPSQL")) {
        QSqlQuery notify(db);
        if (!execPrepared(notify, QStringLiteral("SELECT pg_notify(?, ?)"),
                          {QLatin1String(changeChannel), table})) {
            const QString why = notify.lastError().text();
            abandonTransaction(db);
            return fail(QStringLiteral("writing to table '%1' failed: %2").arg(table, why));
        }
    }
    if (!db.commit()) {
        const QString why = db.lastError().text();
        abandonTransaction(db);
        return fail(
            QStringLiteral("committing the writes to table '%1' failed: %2").arg(table, why));
    }
    return true;
}

QVariant DataAgentPrivate::insertRecord(const QVariant &id, const QString &sTable)
{
    if (!ensureConnected())
        return QVariant();
    QSqlDatabase db = connection();
    SqlTable table;
    QString error;
    if (!readTable(db, sTable, table, error)) {
        fail(error);
        return QVariant();
    }
    const SqlColumn *key = table.keyColumn();
    if (!key) {
        fail(QStringLiteral("table '%1' has no single-column primary key").arg(sTable));
        return QVariant();
    }
    const QString quotedKey = quoted(key->name, QSqlDriver::FieldName);
    const QString quotedTable = quoted(sTable, QSqlDriver::TableName);
    const QString statement = id.isValid()
                                  ? QStringLiteral("INSERT INTO %1 (%2) VALUES (?) RETURNING %2")
                                        .arg(quotedTable, quotedKey)
                                  : QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2")
                                        .arg(quotedTable, quotedKey);
    if (!begin(sTable))
        return QVariant();
    QVariant newKey;
    {
        QSqlQuery query(db);
        const QVariantList values = id.isValid() ? QVariantList{id} : QVariantList();
        if (!execPrepared(query, statement, values) || !query.next()) {
            const QString why = query.lastError().text();
            query.finish();
            abandonTransaction(db);
            fail(QStringLiteral("inserting into table '%1' failed: %2").arg(sTable, why));
            return QVariant();
        }
        newKey = query.value(0);
        query.finish();
    }
    // A key the database gave back that is none of the key column's type is not handed on.
    if (QString why; !convertToValueType(newKey, key->valueType, why)) {
        abandonTransaction(db);
        fail(QStringLiteral("inserting into table '%1' failed: the new key %2").arg(sTable, why));
        return QVariant();
    }
    if (!commit(sTable))
        return QVariant();
    return newKey;
}

bool DataAgentPrivate::deleteRecords(const QString &sTable, const QList<QVariant> &ids)
{
    if (!ensureConnected())
        return false;
    QSqlDatabase db = connection();
    SqlTable table;
    QString error;
    if (!readTable(db, sTable, table, error))
        return fail(error);
    const SqlColumn *key = table.keyColumn();
    if (!key)
        return fail(QStringLiteral("table '%1' has no single-column primary key").arg(sTable));
    if (!begin(sTable))
        return false;
    {
        QSqlQuery query(db);
        const QString statement = QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                      .arg(quoted(sTable, QSqlDriver::TableName),
                                           quoted(key->name, QSqlDriver::FieldName));
        for (const QVariant &id : ids) {
            if (!execPrepared(query, statement, {id})) {
                const QString why = query.lastError().text();
                query.finish();
                abandonTransaction(db);
                return fail(QStringLiteral("deleting from table '%1' failed: %2").arg(sTable, why));
            }
        }
    }
    return commit(sTable);
}

// Writes the changed values of `set` (with `onlyField` and `onlyRecord` not negative: that
// one value, changed or not) in one transaction.
bool DataAgentPrivate::writeValues(MDataSet &set, int onlyField, int onlyRecord)
{
    if (!ensureConnected())
        return false;
    WritePlan plan;
    if (!planWrite(set, onlyField, onlyRecord, plan))
        return false;
    if (plan.pending.isEmpty())
        return true;
    QVector<NewKey> newKeys;
    if (!executeWrite(set, plan, newKeys))
        return false;
    acknowledgeWrite(set, plan, newKeys);
    return true;
}

// The table of `set`, its key, and per record the fields of the values to write; false for a
// table without a single-column key, a field to write that is no column, and a single value of
// a record not inserted yet.
bool DataAgentPrivate::planWrite(MDataSet &set, int onlyField, int onlyRecord, WritePlan &plan)
{
    QSqlDatabase db = connection();
    MDataType &type = set.DataType();
    plan.tableName = type.typeName;
    plan.onlyField = onlyField;
    QString error;
    if (!readTable(db, plan.tableName, plan.table, error))
        return fail(error);
    plan.key = plan.table.keyColumn();
    if (!plan.key) {
        return fail(QStringLiteral("table '%1' has no single-column primary key; its records "
                                   "cannot be written")
                        .arg(plan.tableName));
    }
    const int fieldNum = type.FieldNum();
    plan.columnOfField.fill(-1, fieldNum);
    for (int f = 0; f < fieldNum; ++f) {
        if (const MDataFieldType *field = type.FieldAt(f))
            plan.columnOfField[f] = plan.table.indexOf(field->name);
    }
    plan.keyField = type.FieldIndex(plan.key->name);

    const int first = onlyRecord >= 0 ? onlyRecord : 0;
    const int last = onlyRecord >= 0 ? onlyRecord : set.DataNum() - 1;
    for (int r = first; r <= last; ++r) {
        MDataObject *object = set.DataAt(r);
        if (!object)
            continue;
        PendingRecord p{r, {}, !object->objId.isValid()};
        const QVector<MDataFieldValue> &values = object->GetFieldList();
        for (int f = 0; f < fieldNum && f < values.size(); ++f) {
            const bool wanted =
                onlyField >= 0 ? f == onlyField
                               : values.at(f).changed || (p.insert && values.at(f).value.isValid());
            if (!wanted)
                continue;
            if (plan.columnOfField.at(f) < 0) {
                return fail(QStringLiteral("field '%1' is not a column of table '%2'")
                                .arg(type.FieldAt(f)->name, plan.tableName));
            }
            p.fields.append(f);
        }
        if (onlyField >= 0 && p.insert) {
            return fail(QStringLiteral("record %1 has no key yet; UpdateData inserts it").arg(r));
        }
        if (!p.fields.isEmpty() || (p.insert && object->IsChanged()))
            plan.pending.append(p);
    }
    return true;
}

// The INSERT (giving back the new key) or UPDATE by key that writes `pending`'s fields.
QString DataAgentPrivate::writeStatement(const WritePlan &plan, const PendingRecord &pending) const
{
    const QString quotedTable = quoted(plan.tableName, QSqlDriver::TableName);
    const QString quotedKey = quoted(plan.key->name, QSqlDriver::FieldName);
    QStringList names;
    for (int f : pending.fields)
        names.append(
            quoted(plan.table.columns.at(plan.columnOfField.at(f)).name, QSqlDriver::FieldName));
    if (pending.insert) {
        if (names.isEmpty())
            return QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2")
                .arg(quotedTable, quotedKey);
        QStringList marks;
        for (int i = 0; i < names.size(); ++i)
            marks.append(QStringLiteral("?"));
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
            .arg(quotedTable, names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")),
                 quotedKey);
    }
    return QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
        .arg(quotedTable, names.join(QLatin1String(" = ?, ")), quotedKey);
}

// Binds the values of `pending` to `query`, and for an UPDATE the record's key; false with
// `failure` naming the record and field of a value the backend would not store as it is.
bool DataAgentPrivate::bindValues(QSqlQuery &query, MDataSet &set, const PendingRecord &pending,
                                  QString &failure) const
{
    MDataObject *object = set.DataAt(pending.record);
    for (int f : pending.fields) {
        QVariant bound;
        QString why;
        if (!storableValue(object->GetFieldList().at(f).value, isSqlite(), bound, why)) {
            failure =
                QStringLiteral("record %1, field '%2': the value is %3")
                    .arg(QString::number(pending.record), set.DataType().FieldAt(f)->name, why);
            return false;
        }
        query.addBindValue(bound);
    }
    if (!pending.insert)
        query.addBindValue(object->objId);
    return true;
}

// Runs the statements of `plan` in one transaction, collecting the keys of inserted records
// in `newKeys`; on any error the transaction is rolled back and the set stays unchanged.
bool DataAgentPrivate::executeWrite(MDataSet &set, const WritePlan &plan, QVector<NewKey> &newKeys)
{
    if (!begin(plan.tableName))
        return false;
    QSqlDatabase db = connection();
    QString failure;
    {
        std::vector<PreparedWrite> statements;
        for (const PendingRecord &p : plan.pending) {
            auto found =
                std::find_if(statements.begin(), statements.end(), [&p](const PreparedWrite &s) {
                    return s.insert == p.insert && s.fields == p.fields;
                });
            if (found == statements.end()) {
                QSqlQuery prepared(db);
                if (!prepared.prepare(writeStatement(plan, p))) {
                    failure = prepared.lastError().text();
                    break;
                }
                found =
                    statements.insert(statements.end(), {p.fields, p.insert, std::move(prepared)});
            }
            QSqlQuery &query = found->query;
            if (!bindValues(query, set, p, failure))
                break;
            if (!query.exec()) {
                failure = query.lastError().text();
                break;
            }
            if (p.insert) {
                if (!query.next()) {
                    failure = query.lastError().text();
                    break;
                }
                QVariant newKey = query.value(0);
                if (QString why; !convertToValueType(newKey, plan.key->valueType, why)) {
                    failure = QStringLiteral("record %1: the new key %2")
                                  .arg(QString::number(p.record), why);
                    break;
                }
                newKeys.append({p.record, newKey});
                query.finish();
            } else if (query.numRowsAffected() == 0) {
                failure = QStringLiteral("record %1 (key %2) is no longer in the table")
                              .arg(p.record)
                              .arg(set.DataAt(p.record)->objId.toString());
                break;
            }
        }
        // Rolled back while the statements live, so that freeing them needs no transaction.
        if (!failure.isEmpty())
            abandonTransaction(db);
    }
    if (!failure.isEmpty())
        return fail(
            QStringLiteral("writing to table '%1' failed: %2").arg(plan.tableName, failure));
    return commit(plan.tableName);
}

// After the commit: inserted records take their new key, and the written values lose their
// change flags (with a single value written, only its flag).
void DataAgentPrivate::acknowledgeWrite(MDataSet &set, const WritePlan &plan,
                                        const QVector<NewKey> &newKeys) const
{
    for (const NewKey &k : newKeys) {
        MDataObject *object = set.DataAt(k.record);
        object->objId = k.key;
        if (plan.keyField >= 0 && plan.keyField < object->GetFieldList().size())
            object->GetFieldList()[plan.keyField].value = k.key;
    }
    for (const PendingRecord &p : plan.pending) {
        QVector<MDataFieldValue> &values = set.DataAt(p.record)->GetFieldList();
        if (plan.onlyField >= 0) {
            values[plan.onlyField].changed = false;
            continue;
        }
        for (MDataFieldValue &value : values)
            value.changed = false;
    }
}
