#include "csvtext.h"

#include <QFile>
#include <QSaveFile>

namespace {

const QChar quote(QLatin1Char('"'));
const QChar comma(QLatin1Char(','));
const QChar newline(QLatin1Char('\n'));
const QChar carriageReturn(QLatin1Char('\r'));

// Walks the text one character at a time, collecting cells into records.
class CsvParser
{
public:
    explicit CsvParser(const QString &text) : text(text) {}

    QVector<CsvRecord> parse()
    {
        startRecord();
        for (int i = text.startsWith(QChar(0xfeff)) ? 1 : 0; i < text.size(); ++i) {
            const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
            if (take(text.at(i), next))
                ++i;
        }
        if (inQuotes)
            record.problem = QStringLiteral("unterminated quoted cell");
        endRecord();
        return records;
    }

private:
    // Takes `c`; true when it consumed `next` as well.
    bool take(QChar c, QChar next)
    {
        if (inQuotes)
            return takeQuoted(c, next);
        if (c == carriageReturn && next == newline)
            return false;
        if (c == newline) {
            endRecord();
            ++line;
            startRecord();
            return false;
        }
        lineHasText = true;
        if (c == comma) {
            endCell();
        } else if (c == quote && cell.isEmpty() && !cellWasQuoted) {
            inQuotes = cellWasQuoted = true;
        } else {
            if (cellWasQuoted && record.problem.isEmpty())
                record.problem = QStringLiteral("text after a closing quote");
            cell.append(c);
        }
        return false;
    }

    bool takeQuoted(QChar c, QChar next)
    {
        if (c != quote) {
            if (c == newline)
                ++line;
            cell.append(c);
            return false;
        }
        if (next == quote) {
            cell.append(quote);
            return true;
        }
        inQuotes = false;
        return false;
    }

    void startRecord()
    {
        record = CsvRecord();
        record.line = line;
        lineHasText = false;
    }

    void endCell()
    {
        record.cells.append(cell);
        cell.clear();
        cellWasQuoted = false;
    }

    void endRecord()
    {
        if (!lineHasText)
            return;
        endCell();
        records.append(record);
    }

    const QString &text;
    QVector<CsvRecord> records;
    CsvRecord record;
    QString cell;
    int line = 1;
    bool inQuotes = false;
    bool cellWasQuoted = false;
    bool lineHasText = false;
};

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

} // namespace

QVector<CsvRecord> parseCsv(const QString &text)
{
    return CsvParser(text).parse();
}

QString formatCsvRecord(const QStringList &cells)
{
    QStringList formatted;
    formatted.reserve(cells.size());
    for (const QString &cell : cells)
        formatted.append(formatCell(cell));
    return formatted.join(comma) + newline;
}

bool readCsvFile(const QString &path, QVector<CsvRecord> &records, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    records = parseCsv(QString::fromUtf8(file.readAll()));
    if (records.isEmpty())
        error = QStringLiteral("no header row");
    else if (!records.first().problem.isEmpty())
        error = QStringLiteral("header row: ") + records.first().problem;
    return error.isEmpty();
}

bool writeCsvFile(const QString &path, const QString &text, QString &error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
