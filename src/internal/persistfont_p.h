#ifndef KELVORA_INTERNAL_PERSISTFONT_P_H
#define KELVORA_INTERNAL_PERSISTFONT_P_H

// Fonts as stored files carry them: the weight on Qt 5's scale, on every Qt, and the text of
// Qt 5's QFont::toString() read back into a font. persist.cpp writes and reads font text with
// these. Not part of the public interface.

#include "internal/qtcompat_p.h"

#include <QChar>
#include <QFont>
#include <QString>

namespace kelvora::internal {

// Font weights on Qt 5's scale (0 to 99) and on the OpenType scale (1 to 1000, Thin 100 to
// Black 900), matched at the named weights and linear between them. Every Qt 5 weight
// survives the way to the OpenType scale and back.
namespace fontweight {
constexpr int anchorCount = 10;
constexpr int legacy[anchorCount] = {0, 12, 25, 50, 57, 63, 75, 81, 87, 99};
constexpr int openType[anchorCount] = {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};

// `value` on the scale `from` carried to the scale `to`, rounded to the nearest integer.
constexpr int carry(int value, const int (&from)[anchorCount], const int (&to)[anchorCount])
{
    if (value <= from[0])
        return to[0];
    int i = 1;
    while (i < anchorCount - 1 && value > from[i])
        ++i;
    if (value > from[i])
        return to[i];
    const int span = from[i] - from[i - 1];
    return to[i - 1] + ((value - from[i - 1]) * (to[i] - to[i - 1]) + span / 2) / span;
}
} // namespace fontweight

constexpr int openTypeFromLegacyWeight(int weight)
{
    return fontweight::carry(weight, fontweight::legacy, fontweight::openType);
}

constexpr int legacyFromOpenTypeWeight(int weight)
{
    return fontweight::carry(weight, fontweight::openType, fontweight::legacy);
}

// The weight of a font on Qt 5's scale.
inline int legacyFontWeight(const QFont &font)
{
    const int weight = font.weight();
    return fontWeightIsOpenType ? legacyFromOpenTypeWeight(weight) : weight;
}

// Reads the ten- or eleven-field text of Qt 5's QFont::toString(), the weight on Qt 5's scale
// in its fifth field, into `font`; false when Qt rejects the text.
inline bool fontFromLegacyText(QFont &font, const QString &text)
{
    if (!font.fromString(text))
        return false;
    // A Qt whose weights are on the OpenType scale takes the nearest named weight; the exact
    // one keeps the text as it was read.
    if (fontWeightIsOpenType) {
        const int legacyWeight = text.section(QLatin1Char(','), 4, 4).toInt();
        font.setWeight(QFont::Weight(openTypeFromLegacyWeight(legacyWeight)));
    }
    return true;
}

} // namespace kelvora::internal

#endif
