/*
 * Turns one connection text into driver settings. Text with a PostgreSQL scheme is split as a URL,
 * and its query items are then laid over the URL's parts; all other text is taken as an SQLite
 * database name.
 */
#include "sqlconnection_p.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace kelvora {
namespace sql {

namespace {

bool isPostgresText(const QString &text)
{
    return text.startsWith(QLatin1String("postgresql://")) ||
           text.startsWith(QLatin1String("postgres://"));
}

void applyQueryItem(const QString &key, const QString &value, SqlConnectionSettings &settings,
                    QStringList &options)
{
    if (key == QLatin1String("host"))
        settings.host = value;
    else if (key == QLatin1String("port"))
        settings.port = value.toInt();
    else if (key == QLatin1String("user"))
        settings.user = value;
    else if (key == QLatin1String("password"))
        settings.password = value;
    else if (key == QLatin1String("dbname"))
        settings.databaseName = value;
    else
        options.append(key + QLatin1Char('=') + value);
}

QString withoutPassword(const QUrl &url)
{
    QUrlQuery query(url);
    // A password can stand before the host or among the query items, so both places are cleared:
    // ann:pw@db/shop?password=pw&sslmode=require is shown as ann@db/shop?sslmode=require.
    query.removeAllQueryItems(QStringLiteral("password"));
    QUrl shown = url;
    shown.setPassword(QString());
    shown.setQuery(query);
    return shown.toDisplayString();
}

} // namespace

bool parseConnectionText(const QString &text, SqlConnectionSettings &settings, QString &error)
{
    // Starts from the defaults, so nothing of an earlier parse survives in a reused object.
    settings = SqlConnectionSettings();
    if (!isPostgresText(text)) {
        settings.driver = QStringLiteral("QSQLITE");
        settings.databaseName = text.isEmpty() ? QStringLiteral(":memory:") : text;
        settings.displayText = settings.databaseName;
        return true;
    }
    settings.driver = QStringLiteral("QPSQL");
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        error = QStringLiteral("the PostgreSQL connection text is not a valid URL "
                               "(postgresql://user@host:port/database)");
        return false;
    }
    settings.displayText = withoutPassword(url);
    settings.host = url.host(QUrl::FullyDecoded);
    settings.port = url.port();
    settings.user = url.userName(QUrl::FullyDecoded);
    settings.password = url.password(QUrl::FullyDecoded);
    // The path comes with its leading slash: /shop gives shop, and a bare / gives an empty name.
    settings.databaseName = url.path(QUrl::FullyDecoded).mid(1);
    QStringList options;
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    // Runs after the URL's parts are stored, because these items replace them.
    for (const auto &item : items)
        applyQueryItem(item.first, item.second, settings, options);
    settings.options = options.join(QLatin1Char(';'));
    // Checked only now, since the name may come from dbname in the query instead of the path.
    if (settings.databaseName.isEmpty()) {
        error = QStringLiteral("%1 names no database (postgresql://user@host:port/database)")
                    .arg(settings.displayText);
        return false;
    }
    return true;
}

} // namespace sql
} // namespace kelvora
