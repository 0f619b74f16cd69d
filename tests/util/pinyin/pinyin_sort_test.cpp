// Sorting by pinyin initials.
#include "util/mpinyinsort.h"

#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

QStringList sorted(const QStringList &list, bool ascending = true)
{
    return MPinYinSort::Instance()->SortByPY(list, ascending);
}

QStringList repeated(int count, const QString &text)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << text;
    return list;
}

// Takes the list by value, so the caller's ascending order stays intact for further comparisons.
QStringList reversed(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

// The order as the library states it, on two distinct strings with keys of their own length:
// at the first differing character the initials decide, then the UTF-16 codes; a prefix first.
bool statedBefore(const QString &a, const QString &b)
{
    const QString keyA = MPinYinSort::Instance()->GetPYKey(a);
    const QString keyB = MPinYinSort::Instance()->GetPYKey(b);
    // For the texts used here an empty key means an empty string, which stands before any other.
    // The check also makes a[0] below valid.
    if (keyA.isEmpty())
        return true;
    for (int i = 0;; ++i) {
        // b has ended while a goes on, so b is a prefix of a and comes first.
        if (i >= b.size())
            return false;
        if (a[i] == b[i]) {
            // a ends here and the strings are distinct, so a is a prefix of b: "北" stands before
            // "北京". Otherwise a[i + 1] exists for the next round.
            if (i + 1 >= a.size())
                return true;
            continue;
        }
        // Indexing keys and texts with the same i needs one key character per UTF-16 unit. The
        // keys compare by character code, so "1" < "B" < "b".
        if (keyA[i] != keyB[i])
            return keyA[i] < keyB[i];
        return a[i] < b[i];
    }
}

struct SortCase
{
    QStringList input;
    QStringList ascending;
};

TEST(PinYinSort, OrdersByInitialThenCharacter)
{
    // In the second row "B" and "北" share the key B, so their codes 0x0042 and 0x5317 decide; "b"
    // keeps its lower-case key and follows both.
    const SortCase cases[] = {
        {{QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("张"), QStringLiteral("北"),
          QStringLiteral("白")},
         {QStringLiteral("北"), QStringLiteral("白"), QStringLiteral("李"), QStringLiteral("王"),
          QStringLiteral("张")}},
        {{QStringLiteral("b"), QStringLiteral("北"), QStringLiteral("B"), QStringLiteral("1")},
         {QStringLiteral("1"), QStringLiteral("B"), QStringLiteral("北"), QStringLiteral("b")}},
        // Same initial: the code point of the first differing character decides.
        {{QStringLiteral("白"), QStringLiteral("北京")},
         {QStringLiteral("北京"), QStringLiteral("白")}},
        // A symbol without initial ("U") sorts between T and W; radical forms after Z.
        {{QStringLiteral("王"), QStringLiteral("丨"), QStringLiteral("、"), QStringLiteral("他"),
          QStringLiteral("张")},
         {QStringLiteral("他"), QStringLiteral("、"), QStringLiteral("王"), QStringLiteral("张"),
          QStringLiteral("丨")}},
        {{QStringLiteral("北京市"), QStringLiteral("北"), QStringLiteral(""),
          QStringLiteral("北京")},
         {QStringLiteral(""), QStringLiteral("北"), QStringLiteral("北京"),
          QStringLiteral("北京市")}},
        {{}, {}},
    };
    for (const SortCase &c : cases) {
        EXPECT_EQ(c.ascending, sorted(c.input)) << qPrintable(c.input.join(QLatin1Char(',')));
        // Descending order is expected to be the exact mirror of ascending order, empty strings
        // and prefixes included.
        EXPECT_EQ(reversed(c.ascending), sorted(c.input, false));
    }
}

TEST(PinYinSort, EqualAndEmptyStringsSortSafely)
{
    // Many equal elements make std::sort run off the range under an order in which an element
    // is before itself.
    QStringList list;
    for (int i = 0; i < 200; ++i)
        list << QString() << QStringLiteral("北") << QStringLiteral("a") << QString();
    const QStringList result = sorted(list);
    ASSERT_EQ(list.size(), result.size());
    // The 200 rounds add 800 strings, half of them empty. The key B of "北" is below "a", which
    // puts the Chinese character ahead of the letter.
    EXPECT_EQ(repeated(400, QString()), result.mid(0, 400));
    EXPECT_EQ(repeated(200, QStringLiteral("北")), result.mid(400, 200));
    EXPECT_EQ(repeated(200, QStringLiteral("a")), result.mid(600));
}

TEST(PinYinSort, StringsWithMalformedKeysComeLastInUtf16Order)
{
    // These texts have keys shorter than themselves: the emoji is two UTF-16 units but one "?",
    // and a key stops at a zero character. Comparing key and text position by position would not
    // work for them.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString withZero = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    QStringList list;
    for (int i = 0; i < 20; ++i)
        list << QStringLiteral("z") + emoji << QStringLiteral("王") << withZero << emoji
             << QStringLiteral("1");
    const QStringList result = sorted(list);
    // Plain UTF-16 order: "a" is 0x61, "z" is 0x7A, and the emoji starts with the surrogate
    // 0xD83D.
    const QStringList expectedTail =
        repeated(20, withZero) + repeated(20, QStringLiteral("z") + emoji) + repeated(20, emoji);
    EXPECT_EQ(repeated(20, QStringLiteral("1")), result.mid(0, 20));
    EXPECT_EQ(repeated(20, QStringLiteral("王")), result.mid(20, 20));
    EXPECT_EQ(expectedTail, result.mid(40));
    EXPECT_EQ(reversed(result), sorted(list, false));
}

// Random texts of ASCII letters and digits, GB2312 symbols, level-1 and level-2 characters.
QString randomText(QRandomGenerator &random)
{
    // Keep this to characters of a single UTF-16 unit that GBK can write; statedBefore relies on
    // keys as long as their texts.
    static const QString alphabet = QStringLiteral("aZ09B北白百李丨亍王、Ａ他张丶·");
    QString text;
    // Lengths run from 0 to 4, so empty strings, duplicates and prefixes turn up often.
    const int length = int(random.bounded(5));
    for (int i = 0; i < length; ++i)
        text += alphabet.at(int(random.bounded(alphabet.size())));
    return text;
}

TEST(PinYinSort, FollowsTheStatedOrderExactly)
{
    // The fixed seed gives the same texts in each run, so a failure can be repeated.
    QRandomGenerator random(7);
    QStringList list;
    for (int i = 0; i < 3000; ++i)
        list << randomText(random);
    const QStringList result = sorted(list);
    // Sorting both lists in plain string order compares their contents alone: no text may be lost,
    // doubled or altered.
    QStringList expectedContents = list;
    QStringList resultContents = result;
    expectedContents.sort();
    resultContents.sort();
    ASSERT_EQ(expectedContents, resultContents);
    for (int i = 1; i < result.size(); ++i) {
        // Equal neighbours are left out because statedBefore answers true for a string against
        // itself.
        if (result[i - 1] != result[i]) {
            ASSERT_TRUE(statedBefore(result[i - 1], result[i]))
                << qPrintable(result[i - 1]) << " / " << qPrintable(result[i]);
        }
    }
    EXPECT_EQ(reversed(result), sorted(list, false));
}

} // namespace
