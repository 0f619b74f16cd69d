#include "inputfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char limitVariable[] = "KELVORA_MAX_INPUT_SIZE";

// Closes the descriptor it holds when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    const int fd;
};

QString systemError(const QString &what, const QString &path, int code)
{
    return QStringLiteral("cannot %1 '%2': %3").arg(what, path, qt_error_string(code));
}

QString tooLong(const QString &path, qint64 limit)
{
    return QStringLiteral("'%1' is longer than %2 bytes, the limit for an input "
                          "(%3 sets another)")
        .arg(path)
        .arg(limit)
        .arg(QLatin1String(limitVariable));
}

// A FIFO opened without O_NONBLOCK would wait for a writer; a regular file ignores the flag.
int openForReading(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

QString notRegular(const QString &path)
{
    return QStringLiteral("'%1' is not a regular file (a directory, a device, a FIFO or a "
                          "socket is not read)")
        .arg(path);
}

// Whether what is at `path` may be opened: a device is not even opened, since opening some
// (a tape, a serial line) acts on them. A missing file is left to the opening to report.
bool mayOpen(const QString &path, QString &error)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return true;
    error = notRegular(path);
    return false;
}

// The opened file is checked again: it may have been replaced since it was looked at.
bool checkOpened(const QString &path, int fd, qint64 limit, qint64 &size, QString &error)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        error = systemError(QStringLiteral("read"), path, errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = notRegular(path);
        return false;
    }
    size = qint64(st.st_size);
    if (size > limit) {
        error = tooLong(path, limit);
        return false;
    }
    return true;
}

// Reads up to one byte more than the limit, so that a file that grew past it is noticed. The
// bytes are read into room for the `expected` ones and a piece more, for the read that finds
// the end.
bool readAtMost(const QString &path, int fd, qint64 limit, qint64 expected, QByteArray &bytes,
                QString &error)
{
    constexpr qint64 piece = 1 << 16;
    bytes.reserve(int(qMin(expected + piece, limit + 1)));
    qint64 size = 0;
    for (;;) {
        const qint64 want = qMin(piece, limit + 1 - size);
        bytes.resize(int(size + want));
        const ssize_t got = ::read(fd, bytes.data() + size, size_t(want));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = systemError(QStringLiteral("read"), path, errno);
            return false;
        }
        size += got;
        if (got == 0 || size > limit)
            break;
    }
    bytes.resize(int(qMin(size, limit)));
    if (size <= limit)
        return true;
    error = tooLong(path, limit);
    return false;
}

} // namespace

bool maxInputSize(qint64 &limit, QString &error)
{
    limit = defaultMaxInputSize;
    if (!qEnvironmentVariableIsSet(limitVariable))
        return true;
    const QString text = qEnvironmentVariable(limitVariable);
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // A QByteArray holds less than 2 GiB.
    constexpr qint64 largest = qint64(2047) * 1024 * 1024;
    if (ok && value > 0 && value <= largest && !text.startsWith(QLatin1Char('+'))) {
        limit = value;
        return true;
    }
    error = QStringLiteral("%1 is '%2', not a number of bytes from 1 to %3")
                .arg(QLatin1String(limitVariable), text)
                .arg(largest);
    return false;
}

bool readInputFile(const QString &path, qint64 limit, QByteArray &bytes, QString &error)
{
    bytes.clear();
    if (!mayOpen(path, error))
        return false;
    const Descriptor file(openForReading(path));
    if (file.fd < 0) {
        error = systemError(QStringLiteral("open"), path, errno);
        return false;
    }
    qint64 size = 0;
    if (!checkOpened(path, file.fd, limit, size, error))
        return false;
    if (readAtMost(path, file.fd, limit, size, bytes, error))
        return true;
    bytes.clear();
    return false;
}

bool readInputFile(const QString &path, QByteArray &bytes, QString &error)
{
    qint64 limit = 0;
    if (!maxInputSize(limit, error)) {
        bytes.clear();
        return false;
    }
    return readInputFile(path, limit, bytes, error);
}

bool readStandardInput(QByteArray &bytes, QString &error)
{
    bytes.clear();
    qint64 limit = 0;
    if (maxInputSize(limit, error) &&
        readAtMost(QStringLiteral("standard input"), STDIN_FILENO, limit, 0, bytes, error))
        return true;
    bytes.clear();
    return false;
}
