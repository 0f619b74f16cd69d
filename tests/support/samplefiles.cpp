/*
 * Builds paths by prefixing the source directory fixed at compile time and reads samples whole; a
 * file that cannot be opened reaches the XML parser as empty bytes.
 */
#include "samplefiles.h"

#include "xmlforms.h"

#include <QFile>

namespace testsupport {

QString sourcePath(const QString &relative)
{
    return QStringLiteral(KELVORA_SOURCE_DIR "/") + relative;
}

QString samplePath(const QString &name)
{
    return sourcePath(QStringLiteral("examples/data/") + name);
}

QByteArray sampleFile(const QString &name)
{
    QFile f(samplePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QDomElement sampleElement(const QString &name)
{
    return parsedXml(sampleFile(name));
}

} // namespace testsupport
