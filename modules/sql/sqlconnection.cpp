#include "sqlconnection_p.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace {

bool isPostgresText(const QString &text)
{
    return text.startsWith(QLatin1String("postgresql://")) ||
           text.startsWith(QLatin1String("postgres://"));
}

void applyQueryItem(const QString &key, const QString &value, SqlConnectionSpec &spec,
                    QStringList &options)
{
    if (key == QLatin1String("host"))
        spec.host = value;
    else if (key == QLatin1String("port"))
        spec.port = value.toInt();
    else if (key == QLatin1String("user"))
        spec.user = value;
    else if (key == QLatin1String("password"))
        spec.password = value;
    else if (key == QLatin1String("dbname"))
        spec.databaseName = value;
    else
        options.append(key + QLatin1Char('=') + value);
}

QString withoutPassword(const QUrl &url)
{
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("password"));
    QUrl shown = url;
    shown.setPassword(QString());
    shown.setQuery(query);
    return shown.toDisplayString();
}

} // namespace

bool parseConnectionText(const QString &text, SqlConnectionSpec &spec, QString &error)
{
    spec = SqlConnectionSpec();
    if (!isPostgresText(text)) {
        spec.driver = QStringLiteral("QSQLITE");
        spec.databaseName = text.isEmpty() ? QStringLiteral(":memory:") : text;
        spec.displayText = spec.databaseName;
        return true;
    }
    spec.driver = QStringLiteral("QPSQL");
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        error = QStringLiteral("the PostgreSQL connection text is not a valid URL "
                               "(postgresql://user@host:port/database)");
        return false;
    }
    spec.displayText = withoutPassword(url);
    spec.host = url.host(QUrl::FullyDecoded);
    spec.port = url.port();
    spec.user = url.userName(QUrl::FullyDecoded);
    spec.password = url.password(QUrl::FullyDecoded);
    spec.databaseName = url.path(QUrl::FullyDecoded).mid(1);
    QStringList options;
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto &item : items)
        applyQueryItem(item.first, item.second, spec, options);
    spec.options = options.join(QLatin1Char(';'));
    if (spec.databaseName.isEmpty()) {
        error = QStringLiteral("%1 names no database (postgresql://user@host:port/database)")
                    .arg(spec.displayText);
        return false;
    }
    return true;
}
