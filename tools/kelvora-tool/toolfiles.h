#ifndef KELVORA_TOOL_TOOLFILES_H
#define KELVORA_TOOL_TOOLFILES_H

// Reading the files that kelvora-tool's commands are given and writing the files they make,
// with messages for the user.

#include "datamodel/mxmldocument.h"

#include <QByteArray>
#include <QDomDocument>
#include <QString>

/// Reads the whole file at `path` into `bytes`, as readInputFile does: a regular file of at
/// most the input size limit (KELVORA_MAX_INPUT_SIZE, 64 MiB by default). On failure returns
/// false and sets `error` to a message naming the file.
bool readToolFile(const QString &path, QByteArray &bytes, QString &error);
/// Reads the file at `path` as an XML document into `doc`, through the library's safe loader.
/// On failure (unreadable, not a regular file, over the size limit, not well-formed XML, beyond
/// one of the loader's limits, a document type) returns false
/// and sets `error` to a message naming the file and, for bad XML, the line and column.
/// Each element is handed to `sink`, when given, as MXmlDocument::Load does.
bool readToolXmlFile(const QString &path, QDomDocument &doc, QString &error,
                     const MXmlDocument::ElementSink &sink = {});
/// As readToolXmlFile, and the root element must be `<tag>`: otherwise returns false and sets
/// `error` to a message naming the file, the element found and the saved `kind` expected.
bool readToolXmlRoot(const QString &path, const QString &tag, const QString &kind,
                     QDomDocument &doc, QString &error, const MXmlDocument::ElementSink &sink = {});
/// Replaces the file at `path` with `bytes` as replaceFileAtomically does: on failure the old
/// file is left as it was, and anything but a regular file (or a link to one) is refused.
/// On failure returns false and sets `error` to a message naming the file and the cause.
bool writeToolFile(const QString &path, const QByteArray &bytes, QString &error);

#endif
