#ifndef KELVORA_CSVTEXT_H
#define KELVORA_CSVTEXT_H

#include "internal/qtcompat_p.h"

#include <QByteArray>
#include <QFile>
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

/// The most characters one record may hold, separators included, before reading stops.
constexpr int csvMaxRecordLength = 1 << 20;

/// Splits comma-separated text, handed over in pieces of any size, into records. Cells may
/// be quoted with '"', which lets them hold commas, line breaks and doubled quotes; a quote
/// inside an unquoted cell is taken as it is. Lines end with "\n", "\r\n" or a lone "\r".
/// Blank lines give no record; a leading byte-order mark is dropped. An unterminated quote,
/// or text after a closing quote, marks the record.
///
/// The parser holds one record at a time. A record longer than the limit, a NUL character
/// (no UTF-8 text has one; UTF-16 text of Latin letters has many), or a text of more lines
/// than an int counts stops it: failure() then names the line and the rest of the text is
/// ignored.
class CsvParser
{
public:
    /// A parser for records of at most `maxRecordLength` characters.
    explicit CsvParser(int maxRecordLength = csvMaxRecordLength);

    /// Takes the next piece of the text; each record it completes is appended to `done`.
    void feed(QStringView text, QVector<CsvRecord> &done);
    /// Ends the text; its last record, if any, is appended to `done`.
    void finish(QVector<CsvRecord> &done);
    /// Why parsing stopped before the end of the text; the message is empty while it goes on.
    const CsvProblem &failure() const;

private:
    enum State
    {
        Unquoted,
        Quoted,
        QuoteInQuoted
    };

    void take(QChar c, QVector<CsvRecord> &done);
    void takeText(QChar c);
    void append(QChar c);
    bool countCharacter();
    bool countLine();
    void endCell();
    void endLine(QVector<CsvRecord> &done);
    void endRecord(QVector<CsvRecord> &done);
    void stop(int atLine, const QString &message);

    const int maxRecordLength;
    CsvRecord record;
    QString cell;
    CsvProblem problem;
    int line = 1;
    int recordLength = 0;
    State state = Unquoted;
    bool atStart = true;
    bool afterCarriageReturn = false;
    bool cellWasQuoted = false;
    bool lineHasText = false;
};

/// The records of a whole text, as CsvParser splits them; a text that stops the parser gives
/// the records before the point where it stopped.
QVector<CsvRecord> parseCsv(const QString &text);

/// Reads the records of a UTF-8 CSV file one at a time. It holds one piece of the file and
/// the records completed in it, whatever the size of the file; records are bounded as
/// CsvParser bounds them. Bytes that are not UTF-8 are read as U+FFFD; a file that starts
/// with a UTF-16 byte-order mark is refused, and so is anything but a regular file (a
/// directory, a device such as /dev/zero, a FIFO), without waiting for a FIFO's writer.
class CsvReader
{
public:
    /// A reader of the file at `path`, opened at once; failure() tells when it cannot be.
    explicit CsvReader(const QString &path, int maxRecordLength = csvMaxRecordLength);
    ~CsvReader();

    /// The first record, the header row. False, with failure() set on line 0, when the file
    /// cannot be read or has no usable header row (it is empty, or its first record is
    /// malformed or too long).
    bool readHeader(CsvRecord &header);
    /// The next record. False at the end of the file, and when reading stopped early: then
    /// failure() says why.
    bool next(CsvRecord &record);
    /// Why reading stopped before the end of the file; the message is empty while it goes on.
    const CsvProblem &failure() const;

private:
    void readPiece();
    void endText();

    QFile file;
    kelvora::internal::Utf8Decoder decoder;
    CsvParser parser;
    QByteArray piece;
    QVector<CsvRecord> ready;
    int nextReady = 0;
    bool startChecked = false;
    bool ended = false;
    CsvProblem problem;
};

/// One line of CSV text for `cells`, ending with "\n". Cells that hold a comma, a quote or a
/// line break are quoted.
QString formatCsvRecord(const QStringList &cells);

/// `text` in double quotes for a message: cut after a few dozen characters, with line breaks,
/// other control characters and invisible ones written as \xNN or \uNNNN.
QString csvTextForMessage(const QString &text);

/// Replaces the file at `path` with `text` in UTF-8, as replaceFileAtomically does. False,
/// with `error` naming the file and the cause, when it cannot be written.
bool writeCsvFile(const QString &path, const QString &text, QString &error);

#endif
