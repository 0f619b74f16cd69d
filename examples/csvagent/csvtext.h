#ifndef KELVORA_CSVTEXT_H
#define KELVORA_CSVTEXT_H

#include <QString>
#include <QStringList>
#include <QVector>

/// One record of a CSV text: its cells and the line it starts on (counted from 1). A record
/// that cannot be read whole carries a non-empty `problem` and the cells read so far.
struct CsvRecord
{
    int line = 0;
    QStringList cells;
    QString problem;
};

/// A malformed row or an unreadable file: the line it concerns (0 for the file as a whole)
/// and what is wrong, for the user.
struct CsvProblem
{
    int line = 0;
    QString message;
};

/// Splits comma-separated text into records. Cells may be quoted with '"', which lets them
/// hold commas, line breaks and doubled quotes; a quote inside an unquoted cell is taken as
/// it is. Lines end with "\n" or "\r\n". Blank lines give no record; a leading byte-order
/// mark is dropped. An unterminated quote, or text after a closing quote, marks the record.
QVector<CsvRecord> parseCsv(const QString &text);

/// One line of CSV text for `cells`, ending with "\n". Cells that hold a comma, a quote or a
/// line break are quoted.
QString formatCsvRecord(const QStringList &cells);

/// Reads the UTF-8 file at `path` and parses it; its first record is the header row. False,
/// with `error` set, when the file cannot be read or has no usable header row (it is empty,
/// or its first record is malformed).
bool readCsvFile(const QString &path, QVector<CsvRecord> &records, QString &error);

/// Replaces the file at `path` with `text` in UTF-8; the old file stays whole until the new
/// one is complete. False, with `error` set, when it cannot be written.
bool writeCsvFile(const QString &path, const QString &text, QString &error);

#endif
