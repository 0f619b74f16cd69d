// Initials of single GB2312 codes, keys of byte strings, the level-2 table, and the direct
// UTF-16 lookup against the codec path.
#include "util/mpinyinsort.h"

#include "internal/qtcompat_p.h"

#include <gtest/gtest.h>
#include <string>

namespace {

MPinYinSort *pinyin()
{
    return MPinYinSort::Instance();
}

#if QT_VERSION_MAJOR < 6
// Makes another codec the locale codec for the life of the object. Only Qt 5 has a locale
// codec that a program can set; Qt 6 converts to GB bytes with GBK alone.
class LocaleCodec
{
public:
    explicit LocaleCodec(const char *name) : saved(QTextCodec::codecForLocale())
    {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName(name));
    }
    ~LocaleCodec() { QTextCodec::setCodecForLocale(saved); }
    LocaleCodec(const LocaleCodec &) = delete;
    LocaleCodec &operator=(const LocaleCodec &) = delete;

private:
    QTextCodec *saved;
};
#endif

struct CodeCase
{
    unsigned short code;
    char initial;
};

TEST(PinYinCode, InitialsOfSingleCodes)
{
    const CodeCase cases[] = {
        {0xB0A1, 'A'}, {0xB0C4, 'A'}, {0xB0C5, 'B'}, {0xB1B1, 'B'}, {0xB9FA, 'G'}, {0xC8CB, 'R'},
        {0xD6D0, 'Z'}, {0xD7F9, 'Z'}, {0xD7FA, 0},   {0xD7FE, 0},   {0xD8A1, 'C'}, {0xD8A2, 'J'},
        {0xD8A3, 'W'}, {0xD8AD, '['}, {0xF7FE, 'Z'}, {0xA3B1, 0},   {0xA1A1, 0},   {0xAAA1, 0},
        {0x9FFF, 0},   {0x0041, 0},   {0xD8A0, 0},   {0xD8FF, 0},   {0xF8A1, 0},   {0xFEFE, 0},
    };
    for (const CodeCase &c : cases)
        EXPECT_EQ(c.initial, pinyin()->GetPYCode(c.code)) << std::hex << c.code;
}

TEST(PinYinCode, LevelOneTrailByteDoesNotMatter)
{
    // Every code of the level-1 span gets the letter of its range, even with a GBK trail byte.
    EXPECT_EQ('B', pinyin()->GetPYCode(0xB140));
    EXPECT_EQ('Z', pinyin()->GetPYCode(0xD640));
}

TEST(PinYinCode, LevelTwoTableHoldsLettersAndFortyOneRadicalForms)
{
    int radicalForms = 0;
    for (unsigned lead = 0xD8; lead <= 0xF7; ++lead) {
        for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
            const char initial =
                pinyin()->GetPYCode(static_cast<unsigned short>(lead << 8 | trail));
            if (initial == '[') {
                ++radicalForms;
                continue;
            }
            EXPECT_TRUE(initial >= 'A' && initial <= 'Z' && initial != 'I' && initial != 'U' &&
                        initial != 'V')
                << std::hex << (lead << 8 | trail) << " gives " << int(initial);
        }
    }
    EXPECT_EQ(41, radicalForms);
}

struct TextCase
{
    const char *text;
    char first;
    const char *key;
};

TEST(PinYinCode, FirstCodeAndKeyOfByteStrings)
{
    const TextCase cases[] = {
        {"a", 'a', "a"},
        {"", 0, ""},
        {"\xB1\xB1", 'B', "B"},
        {"\xA3\xB1", 'U', "U"},
        {"A\xB1\xB1"
         "1",
         'A', "AB1"},
        {"\xA1\xA1", 'U', "U"},
        {"\x80\xCD\xF5", '\x80', "\x80W"},
        // A lead byte in the last place pairs with nothing, even where it would form a level-1
        // code.
        {"\xB5", 'U', "U"},
        {"x\xB5", 'x', "xU"},
        {"\x81\x40\xD8\xAD", 'U', "U["},
    };
    for (const TextCase &c : cases) {
        EXPECT_EQ(c.first, pinyin()->GetPYFirstCode(c.text)) << c.key;
        EXPECT_EQ(QString::fromLatin1(c.key), pinyin()->GetPYString(c.text)) << c.key;
    }
}

TEST(PinYinCode, NullTextGivesNothing)
{
    EXPECT_EQ(0, pinyin()->GetPYFirstCode(nullptr));
    EXPECT_EQ(QString(), pinyin()->GetPYString(nullptr));
}

TEST(PinYinCode, LongTextIsKeyedOverItsWholeLength)
{
    std::string text(70000, 'a');
    text += "\xD5\xC5";
    const QString key = pinyin()->GetPYString(text.c_str());
    ASSERT_EQ(70001, key.size());
    EXPECT_EQ(QLatin1Char('Z'), key.back());
}

// Every character of the GB2312 rows (symbols 0xA1 to 0xA9, Chinese characters 0xB0 to 0xF7),
// as the GB codec `codecName` reads it: the direct lookup gives the same key as converting the
// text and keying its bytes.
void expectDirectKeysMatchCodec(const char *codecName)
{
    int hanzi = 0;
    for (unsigned lead = 0xA1; lead <= 0xF7; ++lead) {
        if (lead > 0xA9 && lead < 0xB0)
            continue;
        for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
            const char bytes[] = {char(lead), char(trail), 'x'};
            const QString text = kelvora::internal::decode(codecName, QByteArray(bytes, 3));
            if (text.size() != 2 || text.at(0) == QChar::ReplacementCharacter)
                continue;
            hanzi += lead >= 0xB0;
            const QString viaCodec =
                pinyin()->GetPYString(MPinYinSort::ToGBBytes(text).constData());
            ASSERT_EQ(viaCodec, pinyin()->GetPYKey(text)) << std::hex << (lead << 8 | trail);
            const char initial =
                pinyin()->GetPYCode(static_cast<unsigned short>(lead << 8 | trail));
            ASSERT_EQ(QChar::fromLatin1(initial ? initial : 'U'), viaCodec.at(0));
        }
    }
    // The 6763 of GB2312 and the five that GBK adds at 0xD7FA to 0xD7FE.
    EXPECT_EQ(6768, hanzi);
}

TEST(PinYinCode, DirectLookupMatchesGbkPath)
{
    expectDirectKeysMatchCodec("GBK");
}

#if QT_VERSION_MAJOR < 6
TEST(PinYinCode, DirectLookupMatchesGb18030LocalePath)
{
    const LocaleCodec locale("GB18030");
    expectDirectKeysMatchCodec("GB18030");
}
#endif

TEST(PinYinCode, KeysOfTextsOutsideTheDirectTable)
{
    // U+00E9 is GB2312 0xA8A6, U+20AC is GBK 0x80, U+FF21 is 0xA3C1, U+4E42 is GBK 0x8156.
    EXPECT_EQ(QStringLiteral("aU\u0080UU"),
              pinyin()->GetPYKey(QStringLiteral("a\u00e9\u20ac\uff21\u4e42")));
    // Characters GBK cannot write become "?"; a surrogate pair becomes a single one.
    EXPECT_EQ(QStringLiteral("B?"), pinyin()->GetPYKey(QStringLiteral("\u5317\u0e01")));
    EXPECT_EQ(QStringLiteral("?"), pinyin()->GetPYKey(QString::fromUtf8("\xF0\x9F\x98\x80")));
    EXPECT_EQ(QStringLiteral("a"),
              pinyin()->GetPYKey(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
}

TEST(PinYinCode, ToGbBytesWritesGbk)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(QByteArray("\xB1\xB1?"), MPinYinSort::ToGBBytes(QStringLiteral("\u5317") + emoji));
}

#if QT_VERSION_MAJOR < 6
TEST(PinYinCode, ToGbBytesUsesAGbLocaleCodecAndGbkOtherwise)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(QByteArray("\xB1\xB1?"), MPinYinSort::ToGBBytes(QStringLiteral("\u5317") + emoji));
    {
        const LocaleCodec locale("ISO-8859-1");
        EXPECT_EQ(QByteArray("\xB1\xB1"), MPinYinSort::ToGBBytes(QStringLiteral("\u5317")));
    }
    const LocaleCodec locale("GB18030");
    EXPECT_EQ(QByteArray("\x94\x39\xFC\x36"), MPinYinSort::ToGBBytes(emoji));
}
#endif

} // namespace
