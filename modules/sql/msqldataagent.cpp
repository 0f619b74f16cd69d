#include "msqldataagent.h"

#include "msqldataagent_p.h"
#include "sqlcolumns_p.h"
#include "sqlconnection_p.h"
#include "sqlvalues_p.h"

#include <datamodel/mdatafieldtype.h>
#include <datamodel/mdataobject.h>
#include <datamodel/mdataset.h>
#include <datamodel/mdatatype.h>

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>

#include <algorithm>

namespace kelvora {
namespace sql {

QString limitText(int milliseconds)
{
    if (milliseconds % 1000 == 0)
        return QStringLiteral("%1 s").arg(milliseconds / 1000);
    return QStringLiteral("%1 ms").arg(milliseconds);
}

namespace {

// Qt keeps connections in one table by name, and adding a second one under a used name replaces
// the first. The atomic counter gives each agent its own name even when agents connect from
// several threads.
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("kelvora-sql-%1").arg(counter.fetchAndAddRelaxed(1));
}

// PostgreSQL's connect_timeout: whole seconds, at least 2 (libpq takes less as 2).
int postgresConnectSeconds(int milliseconds)
{
    return std::max(2, (milliseconds + 999) / 1000);
}

// The connect_timeout the connection text gives, in `value`; false when it gives none.
bool textConnectTimeout(const SqlConnectionSettings &settings, QString &value)
{
    const QString key = QStringLiteral("connect_timeout=");
    const QStringList options = settings.options.split(QLatin1Char(';'));
    for (const QString &option : options) {
        if (option.startsWith(key)) {
            value = option.mid(key.size());
            return true;
        }
    }
    return false;
}

// The PostgreSQL connect time limit in effect, as an error names it: the text's own
// connect_timeout (libpq waits without end for 0 or less and takes 1 as 2), or the agent's.
QString connectLimitText(const SqlConnectionSettings &settings, int connectMs)
{
    QString given;
    if (!textConnectTimeout(settings, given)) {
        return QStringLiteral("connect time limit %1")
            .arg(limitText(1000 * postgresConnectSeconds(connectMs)));
    }
    bool ok = false;
    const int seconds = given.trimmed().toInt(&ok);
    if (!ok)
        return QStringLiteral("connect_timeout '%1' of the connection text").arg(given);
    if (seconds <= 0)
        return QStringLiteral("no connect time limit: connect_timeout=%1").arg(seconds);
    return QStringLiteral("connect time limit %1 s").arg(std::max(2, seconds));
}

// The driver's connection options for `settings`: the text's own, then the time limits
// (PostgreSQL's connect limit unless the text gives one) and SQLite's read-only mode.
QString connectOptions(const SqlConnectionSettings &settings, bool readOnly, int connectMs,
                       int statementMs)
{
    QStringList options;
    if (!settings.options.isEmpty())
        options.append(settings.options);
    if (settings.isSqlite()) {
        options.append(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(statementMs));
        if (readOnly)
            options.append(QStringLiteral("QSQLITE_OPEN_READONLY"));
    } else if (QString given; !textConnectTimeout(settings, given)) {
        options.append(QStringLiteral("connect_timeout=%1").arg(postgresConnectSeconds(connectMs)));
    }
    return options.join(QLatin1Char(';'));
}

// A connection text the host gave, for messages: without its password, which the agent's own
// connection need not share, and not at all when it cannot be read.
QString shownConnection(const QString &text)
{
    SqlConnectionSettings settings;
    QString error;
    if (!parseConnectionText(text, settings, error))
        return QStringLiteral("a connection text that is not one");
    return settings.displayText;
}

bool isMemoryDatabase(const QString &name)
{
    return name == QLatin1String(":memory:");
}

} // namespace
} // namespace sql
} // namespace kelvora

using namespace kelvora::sql;

QString DataAgentPrivate::quoted(const QString &name, QSqlDriver::IdentifierType kind) const
{
    return connection().driver()->escapeIdentifier(name, kind);
}

QString DataAgentPrivate::withoutPassword(QString text) const
{
    if (!settings.password.isEmpty())
        text.replace(settings.password, QStringLiteral("***"));
    return text;
}

bool DataAgentPrivate::fail(const QString &message)
{
    lastError = withoutPassword(message);
    suspect = true;
    return false;
}

MSqlDataAgent::MSqlDataAgent(QObject *parent) : QObject(parent), d(new DataAgentPrivate(this)) {}

MSqlDataAgent::~MSqlDataAgent()
{
    d->closeConnection();
}

QString MSqlDataAgent::errorString() const
{
    return d->lastError;
}

QSqlDatabase MSqlDataAgent::database() const
{
    return d->connectionName.isEmpty() ? QSqlDatabase() : d->connection();
}

bool MSqlDataAgent::isPostgres() const
{
    return !d->connectionName.isEmpty() && d->settings.driver == QLatin1String("QPSQL");
}

void MSqlDataAgent::setReadOnly(bool readOnly)
{
    d->readOnly = readOnly;
}

bool MSqlDataAgent::isReadOnly() const
{
    return d->readOnly;
}

void MSqlDataAgent::setConnectTimeout(int milliseconds)
{
    d->connectTimeoutMs = std::max(1, milliseconds);
}

int MSqlDataAgent::connectTimeout() const
{
    return d->connectTimeoutMs;
}

void MSqlDataAgent::setStatementTimeout(int milliseconds)
{
    d->statementTimeoutMs = std::max(1, milliseconds);
}

int MSqlDataAgent::statementTimeout() const
{
    return d->statementTimeoutMs;
}

bool MSqlDataAgent::Connect(const QString &sConnection)
{
    d->closeConnection();
    QString error;
    SqlConnectionSettings settings;
    if (!parseConnectionText(sConnection, settings, error))
        return d->fail(error);
    if (!QSqlDatabase::isDriverAvailable(settings.driver)) {
        return d->fail(QStringLiteral("cannot open %1: the Qt SQL driver %2 is not installed")
                           .arg(settings.displayText, settings.driver));
    }
    // An agent that only reads never makes the file it was given.
    if (d->readOnly && settings.isSqlite() && !isMemoryDatabase(settings.databaseName) &&
        !QFileInfo(settings.databaseName).isFile()) {
        return d->fail(QStringLiteral("no SQLite database file '%1'").arg(settings.databaseName));
    }
    d->settings = settings;
    d->connectionText = sConnection;
    d->connectionName = nextConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(settings.driver, d->connectionName);
        db.setDatabaseName(settings.databaseName);
        db.setHostName(settings.host);
        db.setPort(settings.port);
        db.setUserName(settings.user);
        db.setPassword(settings.password);
        db.setConnectOptions(
            connectOptions(settings, d->readOnly, d->connectTimeoutMs, d->statementTimeoutMs));
    }
    if (!d->openConnection()) {
        const QString why = d->lastError;
        d->closeConnection();
        return d->fail(why);
    }
    sourceName = settings.displayText;
    d->suspect = false;
    return true;
}

bool DataAgentPrivate::openConnection()
{
    QSqlDatabase db = connection();
    if (!db.open()) {
        const QString limit =
            isSqlite() ? QString()
                       : QStringLiteral(" (%1)").arg(connectLimitText(settings, connectTimeoutMs));
        return fail(QStringLiteral("cannot connect to %1%2: %3")
                        .arg(settings.displayText, limit, db.lastError().text().trimmed()));
    }
    ++openings;
    if (db.driverName() != QLatin1String("QPSQL"))
        return true;
    QSqlDriver *driver = db.driver();
    driver->subscribeToNotification(QLatin1String(changeChannel));
    QObject::disconnect(driver, nullptr, q, nullptr);
    MSqlDataAgent *agent = q;
    QObject::connect(
        driver,
        QOverload<const QString &, QSqlDriver::NotificationSource, const QVariant &>::of(
            &QSqlDriver::notification),
        agent,
        [agent](const QString &, QSqlDriver::NotificationSource source, const QVariant &payload) {
            if (source == QSqlDriver::OtherSource)
                emit agent->tableChanged(payload.toString());
        });
    return configureSession();
}

// The statement time limit, server notices kept to warnings (libpq prints every notice, such
// as "already exists, skipping" of a CREATE ... IF NOT EXISTS, on the host's standard error)
// and, for an agent that only reads, a session whose transactions are read-only, checked with
// the server.
bool DataAgentPrivate::configureSession()
{
    QSqlQuery query(connection());
    QStringList statements{QStringLiteral("SET statement_timeout = %1").arg(statementTimeoutMs),
                           QStringLiteral("SET client_min_messages = warning")};
    if (readOnly)
        statements.append(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    for (const QString &statement : qAsConst(statements)) {
        if (!query.exec(statement)) {
            return fail(QStringLiteral("cannot set up the session on %1: %2")
                            .arg(settings.displayText, query.lastError().text().trimmed()));
        }
    }
    if (!readOnly)
        return true;
    if (!query.exec(QStringLiteral("SHOW default_transaction_read_only")) || !query.next() ||
        query.value(0).toString() != QLatin1String("on")) {
        return fail(
            QStringLiteral("the session on %1 did not become read-only").arg(settings.displayText));
    }
    return true;
}

void DataAgentPrivate::closeConnection()
{
    if (connectionName.isEmpty())
        return;
    {
        QSqlDatabase db = connection();
        if (db.isValid())
            QObject::disconnect(db.driver(), nullptr, q, nullptr);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    connectionName.clear();
    connectionText.clear();
    settings = SqlConnectionSettings();
    q->sourceName.clear();
}

bool MSqlDataAgent::DisConnect(const QString &sConnection)
{
    if (d->connectionName.isEmpty() ||
        (!sConnection.isEmpty() && sConnection != d->connectionText &&
         sConnection != d->settings.displayText)) {
        return d->fail(QStringLiteral("not connected to %1").arg(shownConnection(sConnection)));
    }
    d->closeConnection();
    return true;
}

bool DataAgentPrivate::ensureConnected()
{
    if (connectionName.isEmpty())
        return fail(QStringLiteral("not connected to a database"));
    if (!suspect)
        return true;
    QSqlDatabase db = connection();
    {
        QSqlQuery ping(db);
        if (db.isOpen() && ping.exec(QStringLiteral("SELECT 1"))) {
            suspect = false;
            return true;
        }
    }
    db.close();
    if (!openConnection())
        return false;
    suspect = false;
    return true;
}

bool MSqlDataAgent::QueryMeta(const QString &sTable, MDataType &type, const QStringList &fields)
{
    if (!d->ensureConnected())
        return false;
    QSqlDatabase db = d->connection();
    SqlTable table;
    QString error;
    if (!readTable(db, sTable, table, error))
        return d->fail(error);
    for (const QString &name : fields) {
        if (table.indexOf(name) < 0)
            return d->fail(QStringLiteral("'%1' is not a column of table '%2'").arg(name, sTable));
    }
    QVector<const SqlColumn *> chosen;
    for (const SqlColumn &column : table.columns) {
        if (!fields.isEmpty() && !fields.contains(column.name))
            continue;
        if (column.valueType == 0 && !column.untyped)
            return d->fail(unsupportedType(column, sTable));
        chosen.append(&column);
    }
    type.ClearFields();
    type.typeName = sTable;
    for (const SqlColumn *column : chosen)
        type.AddField(newField(*column));
    return true;
}

bool MSqlDataAgent::QueryMetaByName(const QString &sTable, MDataType &type,
                                    const QStringList &fields)
{
    return QueryMeta(sTable, type, fields);
}

bool MSqlDataAgent::QueryData(const QString &sQuery, MDataSet &set)
{
    return QueryData(sQuery, QStringList(), set);
}

bool MSqlDataAgent::QueryData(const QString &sQuery, const QStringList &fields, MDataSet &set)
{
    if (!d->checkNotReadingRows(QStringLiteral("QueryData")) || !d->ensureConnected())
        return false;
    MDataType &type = set.DataType();
    Read read;
    if (!d->buildRead(sQuery, fields, type, read) || !d->runRead(read, false) ||
        !d->bindColumns(read, fields, type, false))
        return false;
    std::vector<std::unique_ptr<MDataObject>> rows;
    if (!d->collectRows(read, set, rows))
        return false;
    d->acknowledgeRead(set, rows, sQuery, fields);
    return true;
}

bool MSqlDataAgent::readRows(const QString &sQuery, MDataSet &set, const RowHandler &onRow)
{
    if (!d->checkNotReadingRows(QStringLiteral("readRows")) || !d->ensureConnected())
        return false;
    MDataType &type = set.DataType();
    Read read;
    if (!d->buildRead(sQuery, QStringList(), type, read) || !d->runRead(read, true) ||
        !d->bindColumns(read, QStringList(), type, true))
        return false;
    return d->handRows(read, set, onRow);
}

bool MSqlDataAgent::RegetData(MDataSet &set)
{
    const QVariant query = set.property(queryProperty);
    if (!query.isValid())
        return d->fail(QStringLiteral("the data set was not filled by an SQL agent's QueryData"));
    return QueryData(query.toString(), set.property(fieldsProperty).toStringList(), set);
}

QVariant MSqlDataAgent::InsertData(const QVariant &id, const QString &sTable)
{
    return d->insertRecord(id, sTable);
}

QVariant MSqlDataAgent::InsertData(const QString &sTable)
{
    return d->insertRecord(QVariant(), sTable);
}

bool MSqlDataAgent::DeleteData(const QString &sTable, const QList<QVariant> &ids)
{
    return d->deleteRecords(sTable, ids);
}

bool MSqlDataAgent::UpdateData(MDataSet &set)
{
    return d->writeValues(set, -1, -1);
}

bool MSqlDataAgent::UpdateField(MDataSet &set, int nFieldIndex, int nObjIndex)
{
    if (nFieldIndex < 0 || nFieldIndex >= set.DataType().FieldNum() || !set.DataAt(nObjIndex)) {
        return d->fail(QStringLiteral("the data set has no field %1 in a record %2")
                           .arg(nFieldIndex)
                           .arg(nObjIndex));
    }
    return d->writeValues(set, nFieldIndex, nObjIndex);
}
