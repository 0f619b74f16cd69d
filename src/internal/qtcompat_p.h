#ifndef KELVORA_INTERNAL_QTCOMPAT_P_H
#define KELVORA_INTERNAL_QTCOMPAT_P_H

// Everything that differs between Qt 5.15 and Qt 6, in one place: the library, the modules,
// kelvora-tool, the examples, the tests, the benchmarks and the fuzz targets call these (through
// the kelvora_compat target) and need no test of the Qt version. Not part of the public
// interface, and not installed.

#include <QByteArray>
#include <QDataStream>
#include <QFont>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <cstring>
#include <memory>
#include <type_traits>

#if QT_VERSION_MAJOR >= 6
#include <QStringDecoder>
#include <QStringEncoder>
#else
#include <QTextCodec>
#endif

namespace kelvora::internal {

// True when Qt reads the type numbers of variants in streams of this version in Qt 6's
// numbering (QDataStream::Qt_6_0, 20, and later on Qt 6); Qt 5 reads every version from
// Qt_5_0 on in its own numbering.
constexpr bool streamHasQt6TypeNumbers(int version)
{
#if QT_VERSION_MAJOR >= 6
    return version >= QDataStream::Qt_6_0;
#else
    Q_UNUSED(version);
    return false;
#endif
}

// Types that only Qt 5 has; on Qt 6 they are unknown types.
#if QT_VERSION_MAJOR >= 6
constexpr int qt5OnlyRegExpType = QMetaType::UnknownType;
constexpr int qt5OnlyMatrixType = QMetaType::UnknownType;
#else
constexpr int qt5OnlyRegExpType = QMetaType::QRegExp;
constexpr int qt5OnlyMatrixType = QMetaType::QMatrix;
#endif

// QVariant::convert and canConvert with a type id.
inline bool convertVariant(QVariant &v, int type)
{
#if QT_VERSION_MAJOR >= 6
    return v.convert(QMetaType(type));
#else
    return v.convert(type);
#endif
}

inline bool canConvertVariant(const QVariant &v, int type)
{
#if QT_VERSION_MAJOR >= 6
    return v.canConvert(QMetaType(type));
#else
    return v.canConvert(type);
#endif
}

// The running Qt's type id for a value-type code as stored files carry it: the QVariant::Type
// number Qt 5 gave the type. Core types keep their numbers in Qt 6; the GUI types moved, and
// are found by name; 0 for a number that names no type of the running Qt (QMatrix on Qt 6).
inline int typeIdFromQt5Number(int number)
{
#if QT_VERSION_MAJOR >= 6
    struct Moved
    {
        int qt5;
        int id;
    };
    static const Moved moved[] = {
        {64, QMetaType::QFont},       {65, QMetaType::QPixmap},     {66, QMetaType::QBrush},
        {67, QMetaType::QColor},      {68, QMetaType::QPalette},    {69, QMetaType::QIcon},
        {70, QMetaType::QImage},      {71, QMetaType::QPolygon},    {72, QMetaType::QRegion},
        {73, QMetaType::QBitmap},     {74, QMetaType::QCursor},     {75, QMetaType::QKeySequence},
        {76, QMetaType::QPen},        {77, QMetaType::QTextLength}, {78, QMetaType::QTextFormat},
        {79, QMetaType::UnknownType}, {80, QMetaType::QTransform},  {81, QMetaType::QMatrix4x4},
        {82, QMetaType::QVector2D},   {83, QMetaType::QVector3D},   {84, QMetaType::QVector4D},
        {85, QMetaType::QQuaternion}, {86, QMetaType::QPolygonF},   {87, QMetaType::QColorSpace},
        {121, QMetaType::QSizePolicy}};
    for (const Moved &m : moved) {
        if (m.qt5 == number)
            return m.id;
    }
    if (number >= 64 && number < 1024)
        return QMetaType::UnknownType;
#endif
    return number;
}

// Whether `s` has the very text of `kept`, compared by address, without reading it. While
// `kept` lives it shares its text, so the text cannot change in place: any assignment or edit
// of `s` gives it other text data, whose address differs from the one `kept` holds alive.
// Equal addresses thus mean equal text (QString::fromRawData text changed in place excepted,
// which that function forbids). Qt 6 compares the raw addresses, null for a null text, which
// constData() would first replace with one of its own: two null texts are the same, a null and
// an empty one are not, as for an assignment.
Q_ALWAYS_INLINE bool sameText(const QString &s, const QString &kept)
{
#if QT_VERSION_MAJOR >= 6
    return s.data_ptr().data() == kept.data_ptr().data() && s.size() == kept.size();
#else
    return const_cast<QString &>(s).data_ptr() == const_cast<QString &>(kept).data_ptr();
#endif
}

// The elements of a list of pointers as one array, valid until the list changes; null for
// an empty list. Qt 5 keeps a pointer in place in each node, and the nodes in one block.
template <typename T> Q_ALWAYS_INLINE T *const *listElements(const QList<T *> &list)
{
#if QT_VERSION_MAJOR >= 6
    return list.constData();
#else
    return list.isEmpty() ? nullptr : &list.at(0);
#endif
}

// A double rounded to the nearest integer, halves towards positive infinity, as Qt 5's
// qRound64 and QVariant's conversions of doubles to integers round (Qt 6 rounds halves away
// from zero).
constexpr qint64 roundHalfUp(double d)
{
    return d >= 0.0 ? qint64(d + 0.5) : qint64(d - double(qint64(d - 1)) + 0.5) + qint64(d - 1);
}

// Font weights on Qt 5's scale (0 to 99) and on the OpenType scale of Qt 6 (1 to 1000, Thin
// 100 to Black 900), matched at the named weights and linear between them. Every Qt 5 weight
// survives the way to the OpenType scale and back.
namespace fontweight {
constexpr int anchorCount = 10;
constexpr int legacy[anchorCount] = {0, 12, 25, 50, 57, 63, 75, 81, 87, 99};
constexpr int openType[anchorCount] = {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};

// `value` on the scale `from` carried to the scale `to`, rounded to the nearest integer.
constexpr int carry(int value, const int (&from)[anchorCount], const int (&to)[anchorCount])
{
    if (value <= from[0])
        return to[0];
    int i = 1;
    while (i < anchorCount - 1 && value > from[i])
        ++i;
    if (value > from[i])
        return to[i];
    const int span = from[i] - from[i - 1];
    return to[i - 1] + ((value - from[i - 1]) * (to[i] - to[i - 1]) + span / 2) / span;
}
} // namespace fontweight

constexpr int openTypeFromLegacyWeight(int weight)
{
    return fontweight::carry(weight, fontweight::legacy, fontweight::openType);
}

constexpr int legacyFromOpenTypeWeight(int weight)
{
    return fontweight::carry(weight, fontweight::openType, fontweight::legacy);
}

// The weight of a font on Qt 5's scale.
inline int legacyFontWeight(const QFont &font)
{
#if QT_VERSION_MAJOR >= 6
    return legacyFromOpenTypeWeight(font.weight());
#else
    return font.weight();
#endif
}

// Reads the ten- or eleven-field text of Qt 5's QFont::toString(), the weight on Qt 5's scale
// in its fifth field, into `font`; false when Qt rejects the text.
inline bool fontFromLegacyText(QFont &font, const QString &text)
{
    if (!font.fromString(text))
        return false;
#if QT_VERSION_MAJOR >= 6
    // Qt 6 takes the nearest named weight; the exact one keeps the text as it was read.
    const int legacyWeight = text.section(QLatin1Char(','), 4, 4).toInt();
    font.setWeight(QFont::Weight(openTypeFromLegacyWeight(legacyWeight)));
#endif
    return true;
}

// The text in GB bytes, characters that have none as "?". Qt 5: the locale codec when the host
// made a GB2312-compatible codec (GB2312, GBK or GB18030) the locale codec, else Qt's GBK
// codec. Qt 6 has no settable locale codec: always GBK, through ICU. False, and `out`
// untouched, when this Qt has no GBK encoder (a Qt 6 built without ICU).
inline bool encodeGb(const QString &text, QByteArray &out)
{
#if QT_VERSION_MAJOR >= 6
    QStringEncoder encoder("GBK");
    if (!encoder.isValid())
        return false;
    out = encoder.encode(text);
    return true;
#else
    // MIB numbers of GB2312, GBK and GB18030.
    const QTextCodec *const locale = QTextCodec::codecForLocale();
    const int mib = locale ? locale->mibEnum() : 0;
    const bool gbLocale = mib == 2025 || mib == 113 || mib == 114;
    const QTextCodec *const codec = gbLocale ? locale : QTextCodec::codecForName("GBK");
    if (!codec)
        return false;
    out = codec->fromUnicode(text);
    return true;
#endif
}

// Decodes UTF-8 given in pieces: a sequence cut by the end of a piece is finished by the next
// one, and an invalid sequence gives U+FFFD. A byte order mark at the start is skipped, or
// with `keepInitialBom` kept as a character.
class Utf8Decoder
{
public:
    explicit Utf8Decoder(bool keepInitialBom = false)
#if QT_VERSION_MAJOR >= 6
        : m_decoder(keepInitialBom ? QStringConverter::Flag::ConvertInitialBom
                                   : QStringConverter::Flag::Default)
#else
        : m_decoder(QTextCodec::codecForName("UTF-8")->makeDecoder(
              keepInitialBom ? QTextCodec::IgnoreHeader : QTextCodec::DefaultConversion))
#endif
    {
    }

    QString decode(const char *bytes, qsizetype size)
    {
#if QT_VERSION_MAJOR >= 6
        return m_decoder.decode(QByteArrayView(bytes, size));
#else
        return m_decoder->toUnicode(bytes, int(size));
#endif
    }
    QString decode(const QByteArray &bytes)
    {
        return decode(bytes.constData(), bytes.size());
    }

    // Whether an invalid sequence was met.
    bool hasError() const
    {
#if QT_VERSION_MAJOR >= 6
        return m_decoder.hasError();
#else
        return m_decoder->hasFailure();
#endif
    }
    // Whether the last piece ended inside a sequence.
    bool needsMoreData() const
    {
#if QT_VERSION_MAJOR >= 6
        return m_decoder.needsMoreData();
#else
        return m_decoder->needsMoreData();
#endif
    }

private:
#if QT_VERSION_MAJOR >= 6
    // The decoder's state tells a cut sequence, which QStringDecoder does not show.
    class Decoder : public QStringDecoder
    {
    public:
        explicit Decoder(Flags flags) : QStringDecoder(Utf8, flags) {}
        bool needsMoreData() const { return state.remainingChars > 0; }
    };
    Decoder m_decoder;
#else
    std::unique_ptr<QTextDecoder> m_decoder;
#endif
};

// `bytes` decoded from the encoding called `name` (such as "GBK"); on Qt 6 that needs a Qt
// built with ICU.
inline QString decode(const char *name, const QByteArray &bytes)
{
#if QT_VERSION_MAJOR >= 6
    QStringDecoder decoder(name);
    return decoder.decode(bytes);
#else
    return QTextCodec::codecForName(name)->toUnicode(bytes);
#endif
}

} // namespace kelvora::internal

#endif
