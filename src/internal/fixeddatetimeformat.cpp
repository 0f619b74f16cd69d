/*
 * Parses a date-time format into a list of fields once, then writes or reads texts by walking that
 * list in step with a character pointer. The compile step must have returned true before the other
 * two are used: it sets the field list, the total length and the mask of fields seen, which they
 * only consult. A field's kind serves as its index into the value arrays and as its bit in the
 * mask, so the three must keep one order.
 */
#include "internal/fixeddatetimeformat_p.h"

namespace kelvora::internal {

namespace {

// The field that a format letter starts, or -1 for a letter that is not one of them.
int kindOfLetter(char16_t c)
{
    // These numbers are cast to Kind in compile(), so they must follow the order of that enum.
    switch (c) {
    case u'y':
        return 0;
    case u'M':
        return 1;
    case u'd':
        return 2;
    case u'h':
        return 3;
    case u'm':
        return 4;
    case u's':
        return 5;
    default:
        return -1;
    }
}

int widthOfKind(int kind)
{
    return kind == 0 ? 4 : 2;
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

int runLength(const QString &format, int from)
{
    int end = from + 1;
    while (end < format.size() && format.at(end) == format.at(from))
        ++end;
    return end - from;
}

// Fills from the right, so short values get leading zeros: 7 in width 2 gives "07".
void writeDigits(QChar *out, int width, int value)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
}

// The number in `width` ASCII digits, or -1 when a character is not such a digit.
int readDigits(const QChar *in, int width)
{
    int value = 0;
    for (int i = 0; i < width; ++i) {
        const char16_t c = in[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Bits 0 to 2, matching Year, Month and Day in Kind.
constexpr unsigned dateBits = 0x7; // year, month and day

} // namespace

bool FixedDateTimeFormat::compile(const QString &format)
{
    fields.clear();
    length = 0;
    seen = 0;
    for (int i = 0; i < format.size();) {
        const char16_t c = format.at(i).unicode();
        // A quote opens quoted text in Qt's formats, which is left to Qt.
        if (c == u'\'')
            return false;
        if (!isAsciiLetter(c)) {
            fields.append({Literal, format.at(i)});
            ++length;
            ++i;
            continue;
        }
        const int kind = kindOfLetter(c);
        // The run must match the width exactly, so "d" and "yyy" are refused, as is a second "dd",
        // whose bit is already set.
        if (kind < 0 || runLength(format, i) != widthOfKind(kind) || (seen & (1u << kind)))
            return false;
        seen |= 1u << kind;
        fields.append({Kind(kind), QChar()});
        length += widthOfKind(kind);
        i += widthOfKind(kind);
    }
    return true;
}

bool FixedDateTimeFormat::write(const QDate &date, const QTime &time, QString &text) const
{
    // An invalid date has year 0 and is refused here too.
    if (date.year() < 1000 || date.year() > 9999)
        return false;
    const int values[] = {date.year(), date.month(),  date.day(),
                          time.hour(), time.minute(), time.second()};
    text.resize(length);
    QChar *out = text.data();
    for (const Field &f : fields) {
        if (f.kind == Literal) {
            *out++ = f.literal;
            continue;
        }
        writeDigits(out, widthOfKind(f.kind), values[f.kind]);
        out += widthOfKind(f.kind);
    }
    return true;
}

bool FixedDateTimeFormat::read(const QString &text, QDate &date, QTime &time) const
{
    // The loop below has no bounds checks; it relies on this length test.
    if ((seen & dateBits) != dateBits || text.size() != length)
        return false;
    // Time fields missing from the format keep 0, so "yyyy-MM-dd" reads as midnight.
    int values[] = {0, 1, 1, 0, 0, 0};
    const QChar *in = text.constData();
    for (const Field &f : fields) {
        if (f.kind == Literal) {
            if (*in++ != f.literal)
                return false;
            continue;
        }
        values[f.kind] = readDigits(in, widthOfKind(f.kind));
        if (values[f.kind] < 0)
            return false;
        in += widthOfKind(f.kind);
    }
    // Digits alone do not make a date: "2024-02-30" gets this far and fails isValid(), with both
    // outputs already overwritten.
    date = QDate(values[0], values[1], values[2]);
    time = QTime(values[3], values[4], values[5]);
    return date.isValid() && time.isValid();
}

} // namespace kelvora::internal
