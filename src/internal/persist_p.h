#ifndef KELVORA_INTERNAL_PERSIST_P_H
#define KELVORA_INTERNAL_PERSIST_P_H

// Internal helpers shared by every persistable class of the library: one place for each
// rule of the persistence forms. Not part of the public interface.

#include <QDataStream>
#include <QDomElement>
#include <QString>
#include <QVariant>
#include <QVector>

class QColor;
class QFont;

namespace kelvora::internal {

// --- XML attributes --------------------------------------------------------------------

// Attribute text; an absent attribute reads as an empty string.
QString attrText(const QDomElement &e, const QString &name);
// Attribute as a base-10 int; absent or malformed reads as 0.
int attrInt(const QDomElement &e, const QString &name);
// Attribute as a flag: true when its number is not 0.
bool attrBool(const QDomElement &e, const QString &name);
// Attribute as a double; absent or malformed reads as 0.
double attrDouble(const QDomElement &e, const QString &name);
// A variant from its text and type attributes: a string variant of the text, converted to
// the stored type number when that number is greater than 0.
QVariant attrVariant(const QDomElement &e, const QString &textName, const QString &typeName);

// Integers and flags are written through the 64-bit overload, so they appear in decimal.
void setAttrInt(QDomElement &e, const QString &name, qlonglong value);
void setAttrVariant(QDomElement &e, const QString &textName, const QString &typeName,
                    const QVariant &v);

// Creates a child element through the owner document and appends it to `parent`.
QDomElement appendChildElement(QDomElement &parent, const QString &tag);

// QVariant::Type numbers as stored files carry them (Qt 4's numbering), both ways, as
// QDataStream maps them for stream versions below Qt_5_0.
int storedTypeNumber(int qtType);
int qtTypeFromStored(int storedType);

// --- Colors and fonts, persisted as text ------------------------------------------------

// The text a color is persisted as: its name, #rrggbb (QColor::name()).
QString colorText(const QColor &color);
// A color from its name (#rrggbb and the other forms QColor reads); anything else, an empty
// text included, gives an invalid color.
QColor colorFromText(const QString &name);
// The text a font is persisted as, on every Qt the ten fields (eleven with a style name) of
// Qt 4's and Qt 5's QFont::toString(): family, point size, pixel size, style hint, weight on
// Qt 5's scale (0 to 99), style, underline, strike-out, fixed pitch, 0 and the style name.
QString fontText(const QFont &font);
// Reads font text into `font`: the form fontText writes, or the sixteen or seventeen fields of
// Qt 6's QFont::toString() (weight from 100 to 900), which is read as the first ten fields with
// the weight on Qt 5's scale, and the style name. An empty family part, or an empty text, sets
// an empty family as Qt 4 did; Qt alone would reject such text and keep the old font.
void fontFromText(QFont &font, const QString &text);
// A color in a stream: its text as a string, read as colorFromText reads it.
void writeColor(QDataStream &s, const QColor &color);
QColor readColor(QDataStream &s);

// --- Streams ---------------------------------------------------------------------------

// Reads a QVariant record of a value type that records hold (docs/datamodel.md, "Values in
// stream records"), parsed as Qt parses it. A value of any other type, nested too deeply,
// announcing more than the stream holds or cut short comes back invalid and marks the stream
// damaged (ReadCorruptData, or ReadPastEnd at its end); on a damaged stream nothing more is
// read. A date-time that names a time zone this machine does not know (a damaged record, or
// one saved where the zone existed) comes back invalid, as Qt reads it, but without the
// unknown zone, which Qt cannot write again; lists and maps are repaired the same way.
QVariant readVariant(QDataStream &s);

// Writes a QVariant record as Qt writes it, but a hash, also one inside a list or a map, in one
// order whatever Qt's hashing gives: keys in ascending order (the map around a hash too), the
// values of a key repeated with Qt 5's insertMulti in the order they were inserted, so that the
// one value() gives is read last, as Qt's own writer arranges. Anything else is Qt's bytes.
void writeVariant(QDataStream &s, const QVariant &v);

void writeBool(QDataStream &s, bool b); // qint8, 1 or 0
bool readBool(QDataStream &s);          // any non-zero byte is true
void writeInt8(QDataStream &s, int v);  // the low 8 bits
int readInt8(QDataStream &s);           // sign-extended
int readUInt8(QDataStream &s);          // zero-extended, 0 to 255
void writeInt16(QDataStream &s, int v); // the low 16 bits
int readInt16(QDataStream &s);          // sign-extended
int readUInt16(QDataStream &s);         // zero-extended, 0 to 65535

// The number of list elements that a count field of the given maximum can describe:
// the writer writes exactly that many, so count and elements agree.
inline int countThatFits(int n, int max)
{
    return n < max ? n : max;
}
constexpr int maxInt16Count = 32767;
constexpr int maxUInt16Count = 65535;

// Whether a reader of the elements a count announced reads element `i`: the first always
// (the one the end may cut), the others while bytes are left. Every further element would be
// made of nothing, and a count read from a few damaged bytes may announce tens of thousands.
// On stopping, the stream says it ran past its end, as reading the missing elements would;
// its status alone does not tell, since a stream that reported damage reports nothing else.
inline bool moreToRead(QDataStream &s, int i)
{
    if (i == 0 || !s.atEnd())
        return true;
    s.setStatus(QDataStream::ReadPastEnd);
    return false;
}

// Writes a list of owned objects: the number of its non-null entries that a count field of
// the given maximum can describe, as 16 bits, then the WriteData form of exactly those.
template <class List>
void writeObjectList(QDataStream &s, int version, const List &list, int maxCount)
{
    QVector<typename List::value_type> present;
    present.reserve(list.size());
    for (const auto entry : list) {
        if (entry)
            present.append(entry);
    }
    const int n = countThatFits(int(present.size()), maxCount);
    writeInt16(s, n);
    for (int i = 0; i < n; ++i)
        present.at(i)->WriteData(version, &s);
}

} // namespace kelvora::internal

#endif
