#ifndef KELVORA_INPUTFILE_H
#define KELVORA_INPUTFILE_H

// Opening and reading the files that kelvora-tool, the example programs and the CSV agent are
// given: regular files only, opened without waiting for a FIFO's writer, and read whole only up
// to a limit.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QFile;

/// The most bytes an input file may hold unless the environment variable
/// KELVORA_MAX_INPUT_SIZE gives another limit: 64 MiB.
constexpr qint64 defaultMaxInputSize = qint64(64) * 1024 * 1024;

/// The limit readInputFile applies: KELVORA_MAX_INPUT_SIZE as a number of bytes (decimal,
/// from 1) when it is set, else defaultMaxInputSize. A value that is no such number gives
/// false, with `error` naming the variable and the value.
bool maxInputSize(qint64 &limit, QString &error);

/// Reads the whole file at `path` into `bytes`, holding at most `limit` bytes.
///
/// Only a regular file (or a symbolic link to one) is read: a directory, a device such as
/// /dev/zero, a FIFO or a socket is refused without waiting for a writer and without reading
/// a byte. A file of more than `limit` bytes, also one that grows past it while it is read,
/// is refused. On failure `bytes` is empty, false is returned and `error` names the file and
/// the cause (and the limit and how to raise it, for a file that is too long).
bool readInputFile(const QString &path, qint64 limit, QByteArray &bytes, QString &error);

/// As readInputFile with the limit of maxInputSize.
bool readInputFile(const QString &path, QByteArray &bytes, QString &error);

/// Opens the file at `path` for reading into `file`, for a caller that reads it as a stream
/// and bounds what it takes itself: as readInputFile, only a regular file (or a link to one),
/// without waiting for a FIFO's writer, but of any size. On failure returns false and sets
/// `cause` to why, without the file's name, which the caller gives with it.
bool openInputFile(const QString &path, QFile &file, QString &cause);

/// Reads standard input to its end into `bytes`, at most the limit of maxInputSize: more
/// gives false, with `bytes` empty and `error` naming the limit and how to raise it.
bool readStandardInput(QByteArray &bytes, QString &error);

#endif
