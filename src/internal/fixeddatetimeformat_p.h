#ifndef KELVORA_INTERNAL_FIXEDDATETIMEFORMAT_P_H
#define KELVORA_INTERNAL_FIXEDDATETIMEFORMAT_P_H

// Internal: a fast path for the date-time formats that plant data uses most. A format made
// only of the fixed-width fields yyyy, MM, dd, hh, mm, ss (each at most once) and literal
// characters writes and reads without Qt's general format machinery; any other format is
// refused and left to Qt.

#include <QDate>
#include <QString>
#include <QTime>
#include <QVarLengthArray>

namespace kelvora::internal {

class FixedDateTimeFormat
{
public:
    // Compiles the format; false when it is not made of fixed-width fields and literals only.
    bool compile(const QString &format);

    // The text of the date and time, as Qt's formatting in the C locale writes it; false when
    // the year does not fit four digits.
    bool write(const QDate &date, const QTime &time, QString &text) const;
    // Reads a text that matches the format character for character, with ASCII digits in the
    // fields and a valid date and time; false otherwise or when the format lacks a date field.
    bool read(const QString &text, QDate &date, QTime &time) const;

private:
    // The fields in the order of the values they read into; Literal copies its character.
    enum Kind
    {
        Year,
        Month,
        Day,
        Hour,
        Minute,
        Second,
        Literal
    };
    struct Field
    {
        Kind kind;
        QChar literal;
    };

    QVarLengthArray<Field, 32> fields;
    int length = 0;
    unsigned seen = 0;
};

} // namespace kelvora::internal

#endif
