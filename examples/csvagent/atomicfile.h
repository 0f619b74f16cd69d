#ifndef KELVORA_ATOMICFILE_H
#define KELVORA_ATOMICFILE_H

#include <QByteArray>
#include <QString>

/// Replaces the file at `path` with `bytes`, or leaves it as it was.
///
/// The bytes go to a new file beside it, which takes the old one's place only once every
/// byte is written and flushed; a failed write (a full disk, a file size limit) removes the
/// new file and keeps the old one byte for byte. A symbolic link is followed: the regular
/// file it leads to is replaced and the link stays. Anything else that is not a regular
/// file (a directory, a device node, a FIFO, a socket, or a link to one) is refused and left
/// alone. False, with `error` naming the file and the cause, when the file was not replaced.
bool replaceFileAtomically(const QString &path, const QByteArray &bytes, QString &error);

#endif
