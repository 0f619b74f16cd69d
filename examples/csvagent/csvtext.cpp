/*
 * Turns UTF-8 CSV bytes into records, and cells back into CSV lines. CsvReader reads the file in
 * 64 KiB pieces, decodes them and feeds them to a CsvParser, a state machine that takes one
 * character at a time and appends finished records to a queue that next() empties. Parser state
 * outlives a call to feed(), so a record, a quoted cell or a \r\n pair may span pieces. finish()
 * has to follow the last piece, or a last line without a line end would be lost. A stop is final:
 * once a problem message is set, no further text is parsed.
 */
#include "csvtext.h"

#include "atomicfile.h"
#include "inputfile.h"

#include <climits>
#include <utility>

namespace {

const QChar quote(QLatin1Char('"'));
const QChar comma(QLatin1Char(','));
const QChar newline(QLatin1Char('\n'));
const QChar carriageReturn(QLatin1Char('\r'));
const QChar byteOrderMark(0xfeff);
const QChar replacementCharacter(0xfffd);

constexpr int pieceSize = 64 * 1024;
constexpr int longestTextInMessage = 40;

bool isUtf16(const QByteArray &start)
{
    return start.startsWith("\xff\xfe") || start.startsWith("\xfe\xff");
}

QString formatCell(const QString &cell)
{
    const bool needsQuotes = cell.contains(comma) || cell.contains(quote) ||
                             cell.contains(newline) || cell.contains(carriageReturn);
    if (!needsQuotes)
        return cell;
    QString doubled = cell;
    doubled.replace(quote, QStringLiteral("\"\""));
    return quote + doubled + quote;
}

QString escapedForMessage(QChar c)
{
    if (c.isPrint() && c != byteOrderMark)
        return QString(c);
    const int width = c.unicode() < 0x100 ? 2 : 4;
    return (width == 2 ? QStringLiteral("\\x") : QStringLiteral("\\u")) +
           QStringLiteral("%1").arg(c.unicode(), width, 16, QLatin1Char('0'));
}

} // namespace

CsvParser::CsvParser(int maxRecordLength) : maxRecordLength(maxRecordLength)
{
    record.line = line;
}

void CsvParser::feed(QStringView text, QVector<CsvRecord> &done)
{
    for (const QChar c : text) {
        if (!problem.message.isEmpty())
            return;
        take(c, done);
    }
}

void CsvParser::finish(QVector<CsvRecord> &done)
{
    if (!problem.message.isEmpty())
        return;
    if (state == Quoted)
        record.problem = QStringLiteral("unterminated quoted cell");
    state = Unquoted;
    endRecord(done);
}

const CsvProblem &CsvParser::failure() const
{
    return problem;
}

void CsvParser::take(QChar c, QVector<CsvRecord> &done)
{
    // Read before the flag is cleared: in \r\n the \r has already ended the line, so the \n must
    // not count a second one.
    const bool endsLineAlready = c == newline && afterCarriageReturn;
    afterCarriageReturn = false;
    if (std::exchange(atStart, false) && c == byteOrderMark)
        return;
    if (c.isNull()) {
        stop(line, QStringLiteral("a NUL character: the text is not UTF-8 (is it UTF-16?)"));
        return;
    }
    if (state == Quoted) {
        // The next character tells whether this quote closes the cell or is half of a doubled one:
        // "a""b" gives a"b.
        if (c == quote)
            state = QuoteInQuoted;
        else if (c != newline || countLine())
            append(c);
        return;
    }
    if (state == QuoteInQuoted) {
        state = c == quote ? Quoted : Unquoted;
        if (c == quote) {
            append(quote);
            return;
        }
    }
    if (endsLineAlready)
        return;
    afterCarriageReturn = c == carriageReturn;
    if (c == newline || c == carriageReturn)
        endLine(done);
    else
        takeText(c);
}

void CsvParser::takeText(QChar c)
{
    lineHasText = true;
    if (c == comma) {
        if (countCharacter())
            endCell();
    } else if (c == quote && cell.isEmpty() && !cellWasQuoted) {
        state = Quoted;
        cellWasQuoted = true;
    } else {
        // The text is still kept and parsing goes on, so "a"b gives the cell ab in a marked record
        // and the rows after it can still be read.
        if (cellWasQuoted && record.problem.isEmpty())
            record.problem = QStringLiteral("text after a closing quote");
        append(c);
    }
}

void CsvParser::append(QChar c)
{
    if (countCharacter())
        cell.append(c);
}

// Counts one more character of the record; false, stopping the parser, past the limit.
bool CsvParser::countCharacter()
{
    // Separating commas count, as do line breaks inside quotes; a doubled quote counts once and
    // the enclosing quotes not at all. With a limit of 5, ab,cd passes and a sixth character stops
    // the parser.
    if (++recordLength <= maxRecordLength)
        return true;
    stop(record.line,
         QStringLiteral("the record is longer than %1 characters (is a quote left open?)")
             .arg(maxRecordLength));
    return false;
}

// Moves on to the next line; false, stopping the parser, when there is no number for it.
bool CsvParser::countLine()
{
    // Tested before the increment, since overflowing an int is undefined behaviour.
    if (line == INT_MAX) {
        stop(line, QStringLiteral("more than %1 lines").arg(INT_MAX));
        return false;
    }
    ++line;
    return true;
}

void CsvParser::endCell()
{
    record.cells.append(cell);
    cell.clear();
    cellWasQuoted = false;
}

void CsvParser::endLine(QVector<CsvRecord> &done)
{
    // The finished record goes out first, so it survives even when countLine() stops the parser.
    endRecord(done);
    if (!countLine())
        return;
    record = CsvRecord();
    record.line = line;
    recordLength = 0;
    lineHasText = false;
}

void CsvParser::endRecord(QVector<CsvRecord> &done)
{
    // A lone comma is text and gives two empty cells; after a final line end there is no text, so
    // finish() adds no record.
    if (!lineHasText)
        return;
    endCell();
    done.append(std::move(record));
}

void CsvParser::stop(int atLine, const QString &message)
{
    problem = {atLine, message};
    record = CsvRecord();
    cell.clear();
}

QVector<CsvRecord> parseCsv(const QString &text)
{
    CsvParser parser;
    QVector<CsvRecord> records;
    parser.feed(text, records);
    parser.finish(records);
    return records;
}

CsvReader::CsvReader(const QString &path, int maxRecordLength) : parser(maxRecordLength)
{
    QString cause;
    if (!openInputFile(path, file, cause))
        problem = {0, cause};
}

CsvReader::~CsvReader() = default;

bool CsvReader::readHeader(CsvRecord &header)
{
    header = CsvRecord();
    if (next(header) && header.problem.isEmpty())
        return true;
    if (problem.message.isEmpty())
        problem.message = header.line == 0 ? QStringLiteral("no header row")
                                           : QStringLiteral("header row: ") + header.problem;
    else if (problem.line > 0)
        problem = {0, QStringLiteral("header row, line %1: ").arg(problem.line) + problem.message};
    return false;
}

bool CsvReader::next(CsvRecord &record)
{
    // Loops because a piece may complete no record, as inside a long one or among blank lines.
    // Queued records are handed out before a problem ends the reading.
    while (nextReady == ready.size()) {
        if (ended || !problem.message.isEmpty())
            return false;
        ready.clear();
        nextReady = 0;
        readPiece();
    }
    record = std::move(ready[nextReady++]);
    return true;
}

const CsvProblem &CsvReader::failure() const
{
    return problem;
}

void CsvReader::readPiece()
{
    piece.resize(pieceSize);
    const qint64 n = file.read(piece.data(), piece.size());
    piece.resize(int(qMax<qint64>(n, 0)));
    if (n < 0)
        problem = {0, file.errorString()};
    else if (n == 0)
        endText();
    else if (std::exchange(startChecked, true) || !isUtf16(piece))
        parser.feed(decoder.decode(piece), ready);
    else
        problem = {0, QStringLiteral("UTF-16 text (it starts with a UTF-16 byte-order mark); "
                                     "the file must be UTF-8")};
    // A read error must not be overwritten by the parser's empty failure.
    if (problem.message.isEmpty())
        problem = parser.failure();
}

// At the end of the file a UTF-8 sequence cut short is one U+FFFD, as everywhere else.
void CsvReader::endText()
{
    // Fed before finish() so that it still lands in the last cell.
    if (decoder.needsMoreData())
        parser.feed(QStringView(&replacementCharacter, 1), ready);
    parser.finish(ready);
    ended = true;
}

QString formatCsvRecord(const QStringList &cells)
{
    QStringList formatted;
    formatted.reserve(cells.size());
    for (const QString &cell : cells)
        formatted.append(formatCell(cell));
    return formatted.join(comma) + newline;
}

QString csvTextForMessage(const QString &text)
{
    QString shown;
    // The cut counts characters before escaping: 40 newlines are shown as 160 characters.
    for (const QChar c : text.left(longestTextInMessage))
        shown += escapedForMessage(c);
    if (text.size() > longestTextInMessage)
        shown += QStringLiteral("...");
    return quote + shown + quote;
}

bool writeCsvFile(const QString &path, const QString &text, QString &error)
{
    return replaceFileAtomically(path, text.toUtf8(), error);
}
