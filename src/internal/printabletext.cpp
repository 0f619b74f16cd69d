/*
 * Copies text in one pass, one UTF-16 unit at a time, escaping as it goes.
 */
#include "internal/printabletext_p.h"

namespace kelvora::internal {

QString printable(const QString &text)
{
    QString out;
    // A lower bound: a control character grows to six characters, a backslash to two.
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else
            out += c;
    }
    return out;
}

} // namespace kelvora::internal
