#ifndef KELVORA_INTERNAL_QTCOMPAT_P_H
#define KELVORA_INTERNAL_QTCOMPAT_P_H

// Everything that differs between Qt 5.15 and Qt 6, in one place: the library, the modules,
// kelvora-tool, the examples, the tests, the benchmarks and the fuzz targets call these (through
// the kelvora_compat target) and need no test of the Qt version. Not part of the public
// interface, and not installed. The one exception, the reads of QVariant's private layout
// that a decision's evaluation makes, lives beside it in decision/variantaccess_p.h, where
// CMake picks it by the Qt's minor version.

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <memory>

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
Q_ALWAYS_INLINE constexpr qint64 roundHalfUp(double d)
{
    return d >= 0.0 ? qint64(d + 0.5) : qint64(d - double(qint64(d - 1)) + 0.5) + qint64(d - 1);
}

// Whether QFont's weights are on the OpenType scale (1 to 1000, Thin 100 to Black 900), as on
// Qt 6, rather than on Qt 5's own (0 to 99).
constexpr bool fontWeightIsOpenType = QT_VERSION_MAJOR >= 6;

// The codec of the locale's 8-bit text, which a host may set on Qt 5
// (QTextCodec::setCodecForLocale): its MIB number and its name. Qt 6 has no such codec to set:
// 0 and no name.
struct LocaleCodec
{
    int mib = 0;
    QByteArray name;
};

inline LocaleCodec localeCodec()
{
#if QT_VERSION_MAJOR >= 6
    return {};
#else
    const QTextCodec *const codec = QTextCodec::codecForLocale();
    return codec ? LocaleCodec{codec->mibEnum(), codec->name()} : LocaleCodec{};
#endif
}

// Makes the codec called `name` the locale's codec, as a host may on Qt 5; false, and nothing
// changed, on Qt 6, which has none to set, and for a name that names no codec.
inline bool setLocaleCodec(const char *name)
{
#if QT_VERSION_MAJOR >= 6
    Q_UNUSED(name);
    return false;
#else
    QTextCodec *const codec = QTextCodec::codecForName(name);
    if (!codec)
        return false;
    QTextCodec::setCodecForLocale(codec);
    return true;
#endif
}

// `text` in the encoding called `name` (such as "GBK"), characters that have none as "?".
// False, and `out` untouched, when this Qt has no encoder of that name (on Qt 6 a Qt built
// without ICU has few).
inline bool encode(const char *name, const QString &text, QByteArray &out)
{
#if QT_VERSION_MAJOR >= 6
    QStringEncoder encoder(name);
    if (!encoder.isValid())
        return false;
    out = encoder.encode(text);
#else
    const QTextCodec *const codec = QTextCodec::codecForName(name);
    if (!codec)
        return false;
    out = codec->fromUnicode(text);
#endif
    return true;
}

// Decodes UTF-8 given in pieces: a sequence cut by the end of a piece is finished by the next
// one, and an invalid sequence gives U+FFFD. A byte order mark at the start is skipped, or
// with `keepInitialBom` kept as a character.
class Utf8Decoder
{
public:
    explicit Utf8Decoder(bool keepInitialBom = false)
#if QT_VERSION_MAJOR >= 6
        : decoder(keepInitialBom ? QStringConverter::Flag::ConvertInitialBom
                                 : QStringConverter::Flag::Default)
#else
        : decoder(QTextCodec::codecForName("UTF-8")->makeDecoder(
              keepInitialBom ? QTextCodec::IgnoreHeader : QTextCodec::DefaultConversion))
#endif
    {
    }

    QString decode(const char *bytes, qsizetype size)
    {
#if QT_VERSION_MAJOR >= 6
        return decoder.decode(QByteArrayView(bytes, size));
#else
        return decoder->toUnicode(bytes, int(size));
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
        return decoder.hasError();
#else
        return decoder->hasFailure();
#endif
    }
    // Whether the last piece ended inside a sequence.
    bool needsMoreData() const
    {
#if QT_VERSION_MAJOR >= 6
        return decoder.needsMoreData();
#else
        return decoder->needsMoreData();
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
    Decoder decoder;
#else
    std::unique_ptr<QTextDecoder> decoder;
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
