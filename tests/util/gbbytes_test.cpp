// The GB bytes of texts, the same on every Qt: GB2312 and GBK codes, "?" for what GBK cannot
// write.
#include "util/mpinyinsort.h"

#include <gtest/gtest.h>

namespace {

TEST(GbBytes, OfCharactersAndOfOneGbkCannotWrite)
{
    const struct
    {
        const char *utf8;
        QByteArray gb;
    } cases[] = {
        {"abc", QByteArray("abc")},
        {"\xE5\x8C\x97", QByteArray("\xB1\xB1")},                     // U+5317, level 1
        {"\xE5\xBC\xA0\xE4\xB8\x89", QByteArray("\xD5\xC5\xC8\xFD")}, // U+5F20 U+4E09
        {"\xE4\xB9\x82", QByteArray("\x81\x56")},                     // U+4E42, GBK only
        {"\xC3\xA9", QByteArray("\xA8\xA6")},                         // U+00E9
        {"\xE0\xB8\x81", QByteArray("?")},                            // U+0E01, not in GBK
        {"a\xF0\x9F\x98\x80", QByteArray("a?")}, // one "?" for a surrogate pair
    };
    for (const auto &c : cases)
        EXPECT_EQ(MPinYinSort::ToGBBytes(QString::fromUtf8(c.utf8)), c.gb) << c.utf8;
}

} // namespace
