/*
 * Reads samples from CSV text under strict rules and writes them back in a form the same rules
 * accept. A caller reads the header once, then asks for samples until it gets false, and then
 * looks at the error text to tell the end of the file from a refusal. Each row passes the CSV
 * reader, the cell checks, the two number parsers and the time order before the caller's sample is
 * changed. Every refusal goes through one function that records file, line and reason.
 */
#include "historycsv.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace {

const QString timeName = QStringLiteral("time");
const QString valueName = QStringLiteral("value");

// Optional minus, one to nineteen digits: what a qint64 of ms can be written as.
const QRegularExpression &timeForm()
{
    static const QRegularExpression form(QStringLiteral("^-?[0-9]{1,19}$"));
    return form;
}

// A decimal number: digits with an optional point and fraction, an optional exponent.
const QRegularExpression &valueForm()
{
    static const QRegularExpression form(
        QStringLiteral("^[-+]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][-+]?[0-9]{1,4})?$"));
    return form;
}

QString cellName(int column)
{
    return QStringLiteral("column %1 (%2)").arg(column + 1).arg(column == 0 ? timeName : valueName);
}

} // namespace

SampleFile::SampleFile(const QString &path) : path(path), reader(path, sampleLineLimit) {}

bool SampleFile::readHeader()
{
    CsvRecord header;
    if (!reader.readHeader(header))
        return fail(reader.failure().line, reader.failure().message);
    QStringList names;
    for (const QString &cell : header.cells)
        names.append(cell.trimmed());
    // Cells are compared after trimming, so spaces around a name do no harm, but case and order
    // must match exactly.
    if (names != QStringList{timeName, valueName}) {
        return fail(header.line, QStringLiteral("the header is %1, not time,value")
                                     .arg(csvTextForMessage(header.cells.join(QLatin1Char(',')))));
    }
    return true;
}

bool SampleFile::next(MHistorySample &sample)
{
    CsvRecord record;
    if (!reader.next(record)) {
        // Without a message the reader has simply reached the end, and the error stays empty to
        // say so.
        if (!reader.failure().message.isEmpty())
            fail(reader.failure().line, reader.failure().message);
        return false;
    }
    if (!record.problem.isEmpty())
        return fail(record.line, record.problem);
    if (record.cells.size() != 2)
        return fail(record.line,
                    QStringLiteral("%1 cells where the header has 2").arg(record.cells.size()));
    for (int c = 0; c < 2; ++c) {
        // The length is taken before trimming, so padding counts too: 64 characters pass, 65 are
        // refused.
        if (record.cells.at(c).size() > sampleCellLimit)
            return fail(record.line, QStringLiteral("%1 is longer than %2 characters")
                                         .arg(cellName(c))
                                         .arg(sampleCellLimit));
    }
    MHistorySample read;
    if (!readTime(record, read.time) || !readValue(record, read.value))
        return false;
    // `started` is needed because previousTime begins at 0 while a first time may be 0 or
    // negative. Equal times are refused as well.
    if (started && read.time <= previousTime) {
        return fail(record.line, QStringLiteral("time %1 is not later than the previous row's %2")
                                     .arg(read.time)
                                     .arg(previousTime));
    }
    started = true;
    previousTime = read.time;
    sample = read;
    return true;
}

bool SampleFile::fail(int line, const QString &message)
{
    problem = QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(message);
    // Always false, so that callers can record the problem and return in one statement.
    return false;
}

bool SampleFile::readTime(const CsvRecord &record, qint64 &time)
{
    const QString text = record.cells.at(0).trimmed();
    bool ok = timeForm().match(text).hasMatch();
    // Nineteen digits can still be too many for qint64: 9999999999999999999 matches the form but
    // clears ok here.
    if (ok)
        time = text.toLongLong(&ok);
    if (ok)
        return true;
    return fail(record.line, QStringLiteral("%1: %2 is not a whole number of ms since 1970")
                                 .arg(cellName(0), csvTextForMessage(text)));
}

bool SampleFile::readValue(const CsvRecord &record, double &value)
{
    const QString text = record.cells.at(1).trimmed();
    if (!valueForm().match(text).hasMatch()) {
        return fail(record.line, QStringLiteral("%1: %2 is not a decimal number")
                                     .arg(cellName(1), csvTextForMessage(text)));
    }
    bool ok = false;
    // + 0.0 makes a negative zero the zero a database stores.
    value = text.toDouble(&ok) + 0.0;
    // A well-formed number such as 1e999 has no finite double and ends in the refusal below.
    if (ok && std::isfinite(value))
        return true;
    return fail(record.line, QStringLiteral("%1: %2 is beyond the range of a double")
                                 .arg(cellName(1), csvTextForMessage(text)));
}

QByteArray sampleLine(const MHistorySample &sample)
{
    // The longest line fits: 20 characters of time, a comma, 24 of value and a newline make 46.
    char text[64];
    const std::to_chars_result time = std::to_chars(text, text + sizeof text, sample.time);
    *time.ptr = ',';
    // One byte is held back for the newline. The output ignores the locale and may use an
    // exponent: 100000 becomes 1e+05, which valueForm() accepts.
    const std::to_chars_result value =
        std::to_chars(time.ptr + 1, text + sizeof text - 1, sample.value);
    *value.ptr = '\n';
    return QByteArray(text, int(value.ptr + 1 - text));
}
