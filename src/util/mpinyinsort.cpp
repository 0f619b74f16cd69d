#include "util/mpinyinsort.h"

#include "internal/qtcompat_p.h"
#include "util/mpinyintables_p.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

using namespace kelvora::internal;

namespace {

// Replaces codeInitial's 0 for double-byte characters, which therefore sort at U, between T and V.
constexpr char noInitial = 'U';

// The text in GB bytes, characters that have none as "?": with the locale's codec when the
// host made a GB2312-compatible one (GB2312, GBK or GB18030) the locale's codec, which only
// Qt 5 lets it do, else with Qt's GBK encoder (on Qt 6 through ICU). False, and `out`
// untouched, when this Qt has no GBK encoder (a Qt 6 built without ICU).
bool encodeGb(const QString &text, QByteArray &out)
{
    // MIB numbers of GB2312, GBK and GB18030.
    const LocaleCodec locale = localeCodec();
    const bool gbLocale = locale.mib == 2025 || locale.mib == 113 || locale.mib == 114;
    return encode(gbLocale ? locale.name.constData() : "GBK", text, out);
}

// GB bytes from the library's own tables, for a Qt without a GBK encoder: ASCII as itself,
// the GB2312 Chinese characters as their codes, every other UTF-16 code as "?".
QByteArray gbBytesFromTables(const QString &text)
{
    static const std::vector<quint16> codes = [] {
        std::vector<quint16> gb(65536, 0);
        for (int i = 0; i < hanziRowCount * cellCount; ++i) {
            if (hanziCodes[i] != 0)
                gb[hanziCodes[i]] = quint16((firstHanziLead + unsigned(i / cellCount)) << 8 |
                                            (firstCell + unsigned(i % cellCount)));
        }
        return gb;
    }();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        const quint16 code = codes[unit];
        if (unit < 0x80) {
            bytes.append(char(unit));
        } else if (code != 0) {
            bytes.append(char(code >> 8));
            bytes.append(char(code & 0xFF));
        } else {
            bytes.append('?');
        }
    }
    return bytes;
}

// One string of a sort: its sort codes (initial << 16 | UTF-16 code, one per character) are
// codes[offset] to codes[offset + length - 1]; prefix holds the first two of them (0 for a
// missing one), so that most comparisons need not look further.
struct SortEntry
{
    quint64 prefix;
    // An offset rather than a pointer, since codes still grows, and may move, while entries are
    // made.
    quint32 offset;
    quint32 length;
    int index;
};

constexpr quint32 prefixLength = 2;

quint32 sortCode(QChar initial, QChar character)
{
    // The initial decides first: ASCII A gives 0x00410041, the character U+554A with initial A
    // gives 0x0041554A, and ASCII B follows with 0x00420042.
    return quint32(initial.unicode()) << 16 | character.unicode();
}

// The pinyin order on entries: the sort codes compared lexicographically, a proper prefix
// first. Sort codes are never 0, so the prefix alone orders strings of up to two characters.
class SortOrder
{
public:
    explicit SortOrder(const std::vector<quint32> &all) : codes(all.data()) {}

    bool operator()(const SortEntry &a, const SortEntry &b) const
    {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const quint32 *const first = codes + a.offset;
        const quint32 *const second = codes + b.offset;
        return std::lexicographical_compare(
            first + std::min(a.length, prefixLength), first + a.length,
            second + std::min(b.length, prefixLength), second + b.length);
    }

private:
    const quint32 *codes;
};

SortEntry makeEntry(const QString &text, const QString &key, int index, std::vector<quint32> &codes)
{
    SortEntry entry{0, quint32(codes.size()), quint32(text.size()), index};
    for (int i = 0; i < text.size(); ++i) {
        const quint32 code = sortCode(key[i], text[i]);
        codes.push_back(code);
        // The first code is shifted by 32 into the upper half, the second by 0 into the lower, so
        // the first character outweighs the second.
        if (quint32(i) < prefixLength)
            entry.prefix |= quint64(code) << (32 * (prefixLength - 1 - quint32(i)));
    }
    return entry;
}

} // namespace

struct MPinYinSort::Tables
{
    Tables();

    // The answers of GetPYCode and GetPY_extend.
    char codeInitial(unsigned short code) const;
    char levelTwoInitial(unsigned short code) const;

    unsigned short boundaries[levelOneBoundaryCount];
    char letters[initialCount + 1];
    char levelTwo[levelTwoCount + 2];
    // The key character of each UTF-16 code that needs no conversion (ASCII and the GB2312
    // Chinese characters); 0 for every other code.
    char directInitials[65536];
};

MPinYinSort::Tables::Tables()
{
    // These three copies must precede the last loop, which calls codeInitial and through it reads
    // them.
    std::copy(levelOneBoundaries, levelOneBoundaries + levelOneBoundaryCount, boundaries);
    std::copy(initialLetters, initialLetters + initialCount + 1, letters);
    std::copy(levelTwoLetters, levelTwoLetters + levelTwoCount + 2, levelTwo);
    std::fill(std::begin(directInitials), std::end(directInitials), '\0');
    // Starts at 1: U+0000 keeps 0 and takes the conversion route, where strlen ends the key at
    // that character.
    for (int ascii = 1; ascii < 0x80; ++ascii)
        directInitials[ascii] = char(ascii);
    for (int i = 0; i < hanziRowCount * cellCount; ++i) {
        if (hanziCodes[i] == 0)
            continue;
        const unsigned lead = firstHanziLead + unsigned(i / cellCount);
        const unsigned trail = firstCell + unsigned(i % cellCount);
        directInitials[hanziCodes[i]] = codeInitial(static_cast<unsigned short>(lead << 8 | trail));
    }
}

char MPinYinSort::Tables::codeInitial(unsigned short code) const
{
    if ((code >> 8) < 0xA0)
        return 0;
    if (code >= boundaries[0] && code < boundaries[initialCount]) {
        // Finds the first boundary above the code; the range begins one before it. A code equal to
        // boundaries[1] gives next = boundaries + 2 and so letters[1]. The boundaries must ascend
        // for this search.
        const unsigned short *const next =
            std::upper_bound(boundaries + 1, boundaries + initialCount, code);
        return letters[next - boundaries - 1];
    }
    return levelTwoInitial(code);
}

char MPinYinSort::Tables::levelTwoInitial(unsigned short code) const
{
    const unsigned lead = code >> 8;
    const unsigned trail = code & 0xFF;
    if (lead < firstLevelTwoLead || lead > lastLevelTwoLead || trail < firstCell ||
        trail > lastCell)
        return 0;
    // Rows follow one another: the second lead byte with the third cell reads index cellCount + 2.
    return levelTwo[(lead - firstLevelTwoLead) * cellCount + (trail - firstCell)];
}

MPinYinSort *MPinYinSort::m_pInstance = nullptr;

MPinYinSort *MPinYinSort::Instance()
{
    static MPinYinSort *const instance = m_pInstance = new MPinYinSort;
    return instance;
}

// The tables are built by the first construction; a function-local static is constructed once
// even when several threads get there at the same time.
MPinYinSort::MPinYinSort()
{
    static const Tables built;
    tables = &built;
}

char MPinYinSort::GetPYCode(unsigned short code) const
{
    return tables->codeInitial(code);
}

char MPinYinSort::GetPY_extend(unsigned short code) const
{
    return tables->levelTwoInitial(code);
}

char MPinYinSort::doubleByteInitial(unsigned char lead, unsigned char trail) const
{
    // A zero trail is the terminator behind a lone lead byte; lead << 8 could still fall between
    // two level-1 boundaries and get a letter.
    if (trail == 0)
        return noInitial;
    const char initial = GetPYCode(static_cast<unsigned short>(lead << 8 | trail));
    return initial ? initial : noInitial;
}

char MPinYinSort::GetPYFirstCode(const char *text) const
{
    if (!text)
        return 0;
    const auto first = static_cast<unsigned char>(text[0]);
    if (first <= 0x80)
        return text[0];
    return doubleByteInitial(first, static_cast<unsigned char>(text[1]));
}

QString MPinYinSort::GetPYString(const char *text) const
{
    QString key;
    if (!text)
        return key;
    const std::size_t length = std::strlen(text);
    key.reserve(int(std::min<std::size_t>(length, std::size_t(std::numeric_limits<int>::max()))));
    for (std::size_t i = 0; i < length;) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte <= 0x80) {
            key += QChar::fromLatin1(text[i]);
            ++i;
        } else {
            key +=
                QChar::fromLatin1(doubleByteInitial(byte, static_cast<unsigned char>(text[i + 1])));
            // After a lone lead byte this steps one past length, hence the loop test with <.
            i += 2;
        }
    }
    return key;
}

QString MPinYinSort::GetPYKey(const QString &text) const
{
    QString key(text.size(), Qt::Uninitialized);
    QChar *out = key.data();
    for (const QChar character : text) {
        const char initial = tables->directInitials[character.unicode()];
        if (!initial)
            return GetPYString(ToGBBytes(text).constData());
        *out++ = QChar::fromLatin1(initial);
    }
    return key;
}

QStringList MPinYinSort::SortByPY(const QStringList &list, bool ascending) const
{
    std::vector<quint32> codes;
    std::vector<SortEntry> entries;
    std::vector<int> malformed;
    entries.reserve(std::size_t(list.size()));
    for (int i = 0; i < list.size(); ++i) {
        const QString &text = list.at(i);
        const QString key = GetPYKey(text);
        // makeEntry pairs key and text by position. A character encoded as four GB18030 bytes is
        // read as two pairs, giving two key letters for one UTF-16 unit.
        if (key.size() == text.size())
            entries.push_back(makeEntry(text, key, i, codes));
        else
            malformed.push_back(i);
    }
    // An unstable sort is enough: sort codes contain the characters themselves, so entries that
    // compare equal are identical strings.
    std::sort(entries.begin(), entries.end(), SortOrder(codes));
    std::sort(malformed.begin(), malformed.end(),
              [&list](int a, int b) { return list.at(a) < list.at(b); });

    QStringList result;
    result.reserve(list.size());
    for (const SortEntry &entry : entries)
        result.append(list.at(entry.index));
    for (const int index : malformed)
        result.append(list.at(index));
    if (!ascending)
        std::reverse(result.begin(), result.end());
    return result;
}

QByteArray MPinYinSort::ToGBBytes(const QString &text)
{
    QByteArray bytes;
    // When encodeGb returns false, its output is dropped and the tables supply the bytes.
    return encodeGb(text, bytes) ? bytes : gbBytesFromTables(text);
}
