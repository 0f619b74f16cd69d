/*
 * Reads and writes whole files for the commands, each step adding a check to the one below it:
 * bytes, then well-formed XML, then the expected root element. The first step that fails sets the
 * error and stops the rest.
 */
#include "toolfiles.h"

#include "atomicfile.h"
#include "datamodel/mxmldocument.h"
#include "inputfile.h"

bool readToolFile(const QString &path, QByteArray &bytes, QString &error)
{
    return readInputFile(path, bytes, error);
}

bool readToolXmlFile(const QString &path, QDomDocument &doc, QString &error,
                     const MXmlDocument::ElementSink &sink)
{
    QByteArray bytes;
    if (!readToolFile(path, bytes, error))
        return false;
    // The loader's reason is kept apart from the error so that the final message can put the path
    // before it.
    QString reason;
    if (MXmlDocument::Load(bytes, &doc, &reason, sink))
        return true;
    error = QStringLiteral("'%1' is not XML: %2").arg(path, reason);
    return false;
}

bool readToolXmlRoot(const QString &path, const QString &tag, const QString &kind,
                     QDomDocument &doc, QString &error, const MXmlDocument::ElementSink &sink)
{
    if (!readToolXmlFile(path, doc, error, sink))
        return false;
    // The document stays filled even when the root is refused.
    const QString found = doc.documentElement().tagName();
    if (found == tag)
        return true;
    error = QStringLiteral("'%1' holds a <%2> element, not a saved %3 <%4>")
                .arg(path, found, kind, tag);
    return false;
}

bool writeToolFile(const QString &path, const QByteArray &bytes, QString &error)
{
    return replaceFileAtomically(path, bytes, error);
}
