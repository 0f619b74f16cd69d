/*
 * Reads and writes the tool's files, with each failure turned into a message for the user. The
 * three readers build on one another: bytes, then a parsed document, then a document whose root
 * element has the expected tag. Each passes on the error of the step below unchanged.
 */
#include "toolfiles.h"

#include "atomicfile.h"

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
    // On failure the parser fills in the reason and the position used in the message.
    if (doc.setContent(bytes, &reason, &line, &column))
        return true;
    error = QStringLiteral("'%1' is not XML: %2 at line %3, column %4")
                .arg(path, reason)
                .arg(line)
                .arg(column);
    return false;
}

bool readToolXmlRoot(const QString &path, const QString &tag, const QString &kind,
                     QDomDocument &doc, QString &error)
{
    if (!readToolXmlFile(path, doc, error))
        return false;
    const QString found = doc.documentElement().tagName();
    if (found == tag)
        return true;
    // One arg() call fills in the four texts together, so a "%2" inside the path is not taken for
    // a marker.
    error = QStringLiteral("'%1' holds a <%2> element, not a saved %3 <%4>")
                .arg(path, found, kind, tag);
    return false;
}

bool writeToolFile(const QString &path, const QByteArray &bytes, QString &error)
{
    return replaceFileAtomically(path, bytes, error);
}
