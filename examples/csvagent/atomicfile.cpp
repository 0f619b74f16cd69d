#include "atomicfile.h"

#include <QFileInfo>
#include <QSaveFile>

bool replaceFileAtomically(const QString &path, const QByteArray &bytes, QString &error)
{
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isFile()) {
        error = QStringLiteral("'%1' is not a regular file (a directory, device, FIFO or "
                               "socket); it is left as it is")
                    .arg(path);
        return false;
    }
    QSaveFile file(path);
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!written)
        error = QStringLiteral("cannot write '%1': %2").arg(path, file.errorString());
    return written;
}
