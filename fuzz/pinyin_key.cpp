// Initials of arbitrary bytes: the walk must stay inside the text, and the key of a text
// must begin with the initial of its first character.
#include "util/mpinyinsort.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy, so that the text ends at its terminating zero and nowhere later.
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    const MPinYinSort *sort = MPinYinSort::Instance();
    const QString key = sort->GetPYString(text.constData());
    const char first = sort->GetPYFirstCode(text.constData());
    if (key.isEmpty() != (first == 0) || (!key.isEmpty() && key.at(0) != QLatin1Char(first)))
        std::abort();
    return 0;
}
