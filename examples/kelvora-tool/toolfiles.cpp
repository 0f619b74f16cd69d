#include "toolfiles.h"

#include <QFile>

bool readToolFile(const QString &path, QByteArray &bytes, QString &error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open '%1': %2").arg(path, f.errorString());
        return false;
    }
    bytes = f.readAll();
    return true;
}

bool readToolXmlFile(const QString &path, QDomDocument &doc, QString &error)
{
    QByteArray bytes;
    if (!readToolFile(path, bytes, error))
        return false;
    QString reason;
    int line = 0;
    int column = 0;
    if (doc.setContent(bytes, &reason, &line, &column))
        return true;
    error = QStringLiteral("'%1' is not XML: %2 at line %3, column %4")
                .arg(path, reason)
                .arg(line)
                .arg(column);
    return false;
}
