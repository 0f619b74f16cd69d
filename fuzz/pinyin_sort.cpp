// Sorting arbitrary lines: sorting keeps every string, sorting a sorted list changes
// nothing, and descending is the exact reverse of ascending.
#include "util/mpinyinsort.h"

#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)).split(QLatin1Char('\n'));
    const MPinYinSort *sort = MPinYinSort::Instance();
    const QStringList up = sort->SortByPY(lines, true);
    QStringList down = sort->SortByPY(lines, false);
    std::reverse(down.begin(), down.end());
    QStringList a = lines, b = up;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b || down != up || sort->SortByPY(up, true) != up)
        std::abort();
    return 0;
}
