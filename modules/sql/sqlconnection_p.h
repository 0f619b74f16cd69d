#ifndef KELVORA_SQL_SQLCONNECTION_P_H
#define KELVORA_SQL_SQLCONNECTION_P_H

#include <QString>

namespace kelvora {
namespace sql {

// What a connection text names: an SQLite file (empty or ":memory:" for a database in
// memory), or a PostgreSQL database by a URL-like text
//   postgresql://[user[:password]@][host][:port]/database[?key=value&...]
// where the query keys host (a socket folder, too), port, user, password and dbname override
// the parts, and any other key is handed to the driver as a libpq connection option.
struct SqlConnectionSettings
{
    QString driver;
    QString databaseName;
    QString host;
    int port = -1;
    QString user;
    QString password;
    QString options;
    // The text without its password, for messages.
    QString displayText;

    // True for an SQLite database.
    bool isSqlite() const { return driver == QLatin1String("QSQLITE"); }
};

// Fills `settings` from `text`; false with `error` (never showing a password) for a PostgreSQL
// text that is not a URL or names no database.
bool parseConnectionText(const QString &text, SqlConnectionSettings &settings, QString &error);

} // namespace sql
} // namespace kelvora

#endif
