#include "util/mpinyinsort.h"

#include "util/mpinyintables_p.h"

#include <QTextCodec>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

using namespace kelvora_pinyin;

namespace {

// MIB numbers of the codecs that write GB2312 characters as their GB2312 codes.
constexpr int gb2312Mib = 2025;
constexpr int gbkMib = 113;
constexpr int gb18030Mib = 114;

constexpr char noInitial = 'U';

bool isGbCompatible(const QTextCodec *codec)
{
    const int mib = codec->mibEnum();
    return mib == gb2312Mib || mib == gbkMib || mib == gb18030Mib;
}

// One string of a sort: its sort codes (initial << 16 | UTF-16 code, one per character) are
// codes[offset] to codes[offset + length - 1]; prefix holds the first two of them (0 for a
// missing one), so that most comparisons need not look further.
struct SortEntry
{
    quint64 prefix;
    quint32 offset;
    quint32 length;
    int index;
};

constexpr quint32 prefixLength = 2;

quint32 sortCode(QChar initial, QChar character)
{
    return quint32(initial.unicode()) << 16 | character.unicode();
}

// The pinyin order on entries: the sort codes compared lexicographically, a proper prefix
// first. Sort codes are never 0, so the prefix alone orders strings of up to two characters.
class SortOrder
{
public:
    explicit SortOrder(const std::vector<quint32> &codes) : m_codes(codes.data()) {}

    bool operator()(const SortEntry &a, const SortEntry &b) const
    {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const quint32 *const first = m_codes + a.offset;
        const quint32 *const second = m_codes + b.offset;
        return std::lexicographical_compare(
            first + std::min(a.length, prefixLength), first + a.length,
            second + std::min(b.length, prefixLength), second + b.length);
    }

private:
    const quint32 *m_codes;
};

SortEntry makeEntry(const QString &text, const QString &key, int index, std::vector<quint32> &codes)
{
    SortEntry entry{0, quint32(codes.size()), quint32(text.size()), index};
    for (int i = 0; i < text.size(); ++i) {
        const quint32 code = sortCode(key[i], text[i]);
        codes.push_back(code);
        if (quint32(i) < prefixLength)
            entry.prefix |= quint64(code) << (32 * (prefixLength - 1 - i));
    }
    return entry;
}

} // namespace

MPinYinSort *MPinYinSort::m_pInstance = nullptr;

MPinYinSort *MPinYinSort::Instance()
{
    if (!m_pInstance)
        m_pInstance = new MPinYinSort;
    return m_pInstance;
}

MPinYinSort::MPinYinSort()
{
    std::copy(levelOneBoundaries, levelOneBoundaries + levelOneBoundaryCount, m_boundaries);
    std::copy(initialLetters, initialLetters + initialCount + 1, m_letters);
    std::fill(std::begin(m_levelTwo), std::end(m_levelTwo), '\0');
    std::copy(levelTwoLetters, levelTwoLetters + levelTwoCount + 1, m_levelTwo);
    FillDirectInitials();
}

void MPinYinSort::FillDirectInitials()
{
    std::fill(std::begin(m_directInitials), std::end(m_directInitials), '\0');
    for (int ascii = 1; ascii < 0x80; ++ascii)
        m_directInitials[ascii] = char(ascii);
    for (int i = 0; i < hanziRowCount * cellCount; ++i) {
        if (hanziCodes[i] == 0)
            continue;
        const unsigned lead = firstHanziLead + unsigned(i / cellCount);
        const unsigned trail = firstCell + unsigned(i % cellCount);
        m_directInitials[hanziCodes[i]] = GetPYCode(static_cast<unsigned short>(lead << 8 | trail));
    }
}

char MPinYinSort::GetPYCode(unsigned short code) const
{
    if ((code >> 8) < 0xA0)
        return 0;
    if (code >= m_boundaries[0] && code < m_boundaries[initialCount]) {
        const unsigned short *const next =
            std::upper_bound(m_boundaries + 1, m_boundaries + initialCount, code);
        return m_letters[next - m_boundaries - 1];
    }
    return GetPY_extend(code);
}

char MPinYinSort::GetPY_extend(unsigned short code) const
{
    const unsigned lead = code >> 8;
    const unsigned trail = code & 0xFF;
    if (lead < firstLevelTwoLead || lead > lastLevelTwoLead || trail < firstCell ||
        trail > lastCell)
        return 0;
    return m_levelTwo[(lead - firstLevelTwoLead) * cellCount + (trail - firstCell)];
}

char MPinYinSort::DoubleByteInitial(unsigned char lead, unsigned char trail) const
{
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
    return DoubleByteInitial(first, static_cast<unsigned char>(text[1]));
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
                QChar::fromLatin1(DoubleByteInitial(byte, static_cast<unsigned char>(text[i + 1])));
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
        const char initial = m_directInitials[character.unicode()];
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
        if (key.size() == text.size())
            entries.push_back(makeEntry(text, key, i, codes));
        else
            malformed.push_back(i);
    }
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
    QTextCodec *const locale = QTextCodec::codecForLocale();
    QTextCodec *const codec = isGbCompatible(locale) ? locale : QTextCodec::codecForName("GBK");
    return codec->fromUnicode(text);
}
