#ifndef KELVORA_QTCOMPAT_H
#define KELVORA_QTCOMPAT_H

// What differs between Qt 5.15 and Qt 6 for the tool, the examples, the tests, the benchmarks
// and the fuzz targets; each function does the same on both. The library has its own.

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QStringDecoder>
#else
#include <QTextCodec>
#include <memory>
#endif

namespace KelvoraCompat {

/// Converts `value` to the type with id `typeId` in place, as QVariant::convert does.
inline bool convert(QVariant &value, int typeId)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return value.convert(QMetaType(typeId));
#else
    return value.convert(typeId);
#endif
}

/// Whether `value` converts to the type with id `typeId`, as QVariant::canConvert says.
inline bool canConvert(const QVariant &value, int typeId)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return value.canConvert(QMetaType(typeId));
#else
    return value.canConvert(typeId);
#endif
}

/// The running Qt's type id for a value-type code as stored files carry it: the QVariant::Type
/// number Qt 5 gave the type. Core types keep their numbers in Qt 6; the GUI types moved, and
/// are found by name; 0 for a number that names no type of the running Qt (QMatrix on Qt 6).
inline int typeIdFromQt5Number(int number)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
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

/// Decodes UTF-8 given in pieces: a sequence cut by the end of a piece is finished by the next
/// one, and an invalid sequence gives U+FFFD. A byte order mark at the start is skipped, or
/// with `keepInitialBom` kept as a character.
class Utf8Decoder
{
public:
    explicit Utf8Decoder(bool keepInitialBom = false)
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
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
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        return m_decoder.decode(QByteArrayView(bytes, size));
#else
        return m_decoder->toUnicode(bytes, int(size));
#endif
    }
    QString decode(const QByteArray &bytes)
    {
        return decode(bytes.constData(), bytes.size());
    }

    /// Whether an invalid sequence was met.
    bool hasError() const
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        return m_decoder.hasError();
#else
        return m_decoder->hasFailure();
#endif
    }
    /// Whether the last piece ended inside a sequence.
    bool needsMoreData() const
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        return m_decoder.needsMoreData();
#else
        return m_decoder->needsMoreData();
#endif
    }

private:
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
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

/// `bytes` decoded from the encoding called `name` (such as "GBK"); on Qt 6 that needs a Qt
/// built with ICU.
inline QString decode(const char *name, const QByteArray &bytes)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QStringDecoder decoder(name);
    return decoder.decode(bytes);
#else
    return QTextCodec::codecForName(name)->toUnicode(bytes);
#endif
}

} // namespace KelvoraCompat

#endif
