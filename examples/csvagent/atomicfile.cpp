#include "atomicfile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

// Writes `bytes` to `file` and puts it in place of the target; why not, empty when it is
// done. The file is unbuffered so that a short write shows here: a buffered one that falls
// short when flushed at commit() is not reported.
QString writeProblem(QSaveFile &file, const QByteArray &bytes)
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    const qint64 written = file.write(bytes);
    if (written < 0)
        return file.errorString();
    if (written != bytes.size())
        return QStringLiteral("only %1 of %2 bytes could be written (is the disk full?)")
            .arg(written)
            .arg(bytes.size());
    return file.commit() ? QString() : file.errorString();
}

} // namespace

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
    const QString problem = writeProblem(file, bytes);
    if (!problem.isEmpty())
        error = QStringLiteral("cannot write '%1': %2").arg(path, problem);
    return problem.isEmpty();
}
