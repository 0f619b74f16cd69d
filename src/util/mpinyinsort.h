#ifndef KELVORA_UTIL_MPINYINSORT_H
#define KELVORA_UTIL_MPINYINSORT_H

#include "kelvora_export.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

/// Pinyin initials of GB2312 characters and ordering of texts by these initials. A character is
/// identified by its two-byte GB2312 code, lead byte in the high 8 bits. The one instance is
/// created by the first call of Instance(), which is safe on several threads at once, and is
/// never deleted. The tables are built once and never change, so every operation may run on
/// several threads at once; instances and copies share them.
class KELVORA_EXPORT MPinYinSort
{
public:
    /// The one instance; the first call creates it.
    static MPinYinSort *Instance();

    /// Makes this instance use the tables of `other`; since the tables never change, the
    /// result answers as before.
    MPinYinSort &operator=(const MPinYinSort &other) = default;

    /// The upper-case initial of a level-1 or level-2 character, "[" for the radical and stroke
    /// forms among the level-2 characters, 0 for every other code (symbols, empty rows, codes with
    /// a lead byte below 0xA0).
    char GetPYCode(unsigned short code) const;

    /// The initial of the first character of a zero-terminated GB2312 (or GBK) byte string: an
    /// ASCII byte (up to 0x80) gives itself, a double-byte character its initial or "U" when it has
    /// none or its lead byte is the last byte. An empty or null text gives 0.
    char GetPYFirstCode(const char *text) const;

    /// The initials key of a zero-terminated GB2312 (or GBK) byte string, one character per
    /// character of the text: bytes up to 0x80 stand for themselves, each double-byte character
    /// becomes its initial, "[" or "U" (no initial, or a lead byte in the last place). The whole
    /// text is read, whatever its length; a null text gives an empty key.
    QString GetPYString(const char *text) const;

    /// The initials key of a text: GetPYString() of its ToGBBytes() bytes. Plain ASCII and the
    /// GB2312 Chinese characters are looked up directly, without converting the text.
    QString GetPYKey(const QString &text) const;

    /// A copy of the list sorted by pinyin initials; the list passed in is not changed. Strings
    /// are compared character by character as pairs (initial, UTF-16 code): by the initial in
    /// GetPYKey(), then by the character, and a string comes before every longer string that
    /// begins with it. Strings whose key is not exactly as long as the string (characters that
    /// do not convert into one or two GB bytes) come after all others, in UTF-16 order. The
    /// descending order (ascending false) is the exact reverse of the ascending one.
    QStringList SortByPY(const QStringList &list, bool ascending) const;

    /// The text in GB bytes; characters the encoding cannot write become "?". With Qt 5: through
    /// the locale codec (QTextCodec::codecForLocale()) when the host has made a GB2312-compatible
    /// codec (GB2312, GBK or GB18030) the locale codec, otherwise through Qt's GBK codec. Qt 6
    /// has no settable locale codec: always GBK, through QStringEncoder, which gives the bytes
    /// and "?" of Qt 5's GBK codec; on a Qt 6 built without ICU, which has no GBK encoder, ASCII
    /// stays as it is, the GB2312 Chinese characters become their codes and everything else "?".
    static QByteArray ToGBBytes(const QString &text);

protected:
    /// Protected: the instance comes from Instance(), or from a derived class.
    MPinYinSort();
    /// Shares the tables of `other`.
    MPinYinSort(const MPinYinSort &other) = default;
    /// Does nothing; the shared tables stay.
    ~MPinYinSort() = default;

private:
    struct Tables;

    char GetPY_extend(unsigned short code) const;
    char doubleByteInitial(unsigned char lead, unsigned char trail) const;

    /// The level-1 ranges, the level-2 letters and the direct initials of UTF-16 codes; built
    /// once for the process and shared, so that their layout is not part of this class's.
    const Tables *tables;

    static MPinYinSort *m_pInstance;
};

#endif
