#ifndef KELVORA_INTERNAL_PRINTABLETEXT_P_H
#define KELVORA_INTERNAL_PRINTABLETEXT_P_H

// Texts from stored files and other input as messages and summaries show them. Not part of
// the public interface: the library's messages and kelvora-tool's output share it.

#include <QString>

namespace kelvora::internal {

// `text` as it may be printed on a terminal whatever it holds: each control character (C0,
// DEL and C1, which a terminal may act on) as a \u001b-style escape of four lower-case hex
// digits, and the backslash as \\, so that an escape in the result always stands for one
// character of `text`. Every other character, line and paragraph separators included, is kept.
QString printable(const QString &text);

} // namespace kelvora::internal

#endif
