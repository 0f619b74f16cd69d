// The GB bytes of texts, the same on every Qt: GB2312 and GBK codes, "?" for what GBK cannot
// write.
#include "internal/qtcompat_p.h"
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

// Where the host may set the locale's codec (Qt 5), one of the GB family writes the text;
// any other leaves it to GBK. U+5317 is in every GB encoding, U+0E01 only in GB18030.
TEST(GbBytes, TheLocaleCodecWritesWhenItIsOfTheGbFamily)
{
    const kelvora::internal::LocaleCodec host = kelvora::internal::localeCodec();
    const struct
    {
        const char *codec;
        QByteArray gb;
    } cases[] = {
        {"GB18030", QByteArray("\xB1\xB1\x81\x32\xCE\x39")},
        {"GBK", QByteArray("\xB1\xB1?")},
        {"UTF-8", QByteArray("\xB1\xB1?")},
        {"ISO-8859-1", QByteArray("\xB1\xB1?")},
    };
    for (const auto &c : cases) {
        const bool set = kelvora::internal::setLocaleCodec(c.codec);
        EXPECT_EQ(set, host.mib != 0) << c.codec;
        EXPECT_EQ(MPinYinSort::ToGBBytes(QString::fromUtf8("\xE5\x8C\x97\xE0\xB8\x81")),
                  set ? c.gb : QByteArray("\xB1\xB1?"))
            << c.codec;
    }
    if (host.mib != 0)
        kelvora::internal::setLocaleCodec(host.name.constData());
}

} // namespace
