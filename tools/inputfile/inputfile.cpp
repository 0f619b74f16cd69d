#include "inputfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const char limitVariable[] = "KELVORA_MAX_INPUT_SIZE";

// An opened regular file, or why there is none.
struct Opened
{
    int fd = -1;
    qint64 size = 0;
    // Why there is no descriptor, without the file's name.
    QString cause;
    // Whether the cause is the kind of file rather than the system's refusal to open it.
    bool notRegular = false;

    Opened() = default;
    Opened(const Opened &) = delete;
    Opened &operator=(const Opened &) = delete;
    ~Opened()
    {
        if (fd >= 0)
            ::close(fd);
    }

    // Hands the descriptor over: it is no longer closed here.
    int release() { return std::exchange(fd, -1); }
};

QString notRegularCause()
{
    return QStringLiteral("not a regular file (a directory, a device, a FIFO or a socket is "
                          "not read)");
}

bool isRegular(const struct stat &st, Opened &opened)
{
    if (S_ISREG(st.st_mode))
        return true;
    opened.cause = notRegularCause();
    opened.notRegular = true;
    return false;
}

// Opens `path` for reading when it is a regular file (or a link to one). A device is not even
// opened, since opening some (a tape, a serial line) acts on them; the file is opened without
// O_NONBLOCK's wait for a FIFO's writer, and checked again once open, since it may have been
// replaced in between. A missing file is left to the opening to report.
void openRegular(const QString &path, Opened &opened)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    if (::stat(name.constData(), &st) == 0 && !isRegular(st, opened))
        return;
    opened.fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (opened.fd < 0) {
        opened.cause = qt_error_string(errno);
        return;
    }
    if (::fstat(opened.fd, &st) != 0)
        opened.cause = qt_error_string(errno);
    else if (isRegular(st, opened))
        opened.size = qint64(st.st_size);
    if (!opened.cause.isEmpty())
        ::close(opened.release());
}

QString tooLong(const QString &path, qint64 limit)
{
    return QStringLiteral("'%1' is longer than %2 bytes, the limit for an input "
                          "(%3 sets another)")
        .arg(path)
        .arg(limit)
        .arg(QLatin1String(limitVariable));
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
            error = QStringLiteral("cannot read '%1': %2").arg(path, qt_error_string(errno));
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
    Opened opened;
    openRegular(path, opened);
    if (opened.fd < 0) {
        error = opened.notRegular ? QStringLiteral("'%1' is %2").arg(path, opened.cause)
                                  : QStringLiteral("cannot open '%1': %2").arg(path, opened.cause);
        return false;
    }
    if (opened.size > limit)
        error = tooLong(path, limit);
    else if (readAtMost(path, opened.fd, limit, opened.size, bytes, error))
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

bool openInputFile(const QString &path, QFile &file, QString &cause)
{
    Opened opened;
    openRegular(path, opened);
    if (opened.fd < 0) {
        cause = opened.cause;
        return false;
    }
    file.setFileName(path);
    if (file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        opened.release();
        return true;
    }
    cause = file.errorString();
    return false;
}
