#include "internal/persist_p.h"

#include "internal/persistfont_p.h"
#include "internal/qtcompat_p.h"

#include <QColor>
#include <QDomDocument>
#include <QFont>
#include <QStringList>

namespace kelvora::internal {

QString attrText(const QDomElement &e, const QString &name)
{
    return e.attribute(name, QString());
}

int attrInt(const QDomElement &e, const QString &name)
{
    return attrText(e, name).toInt(nullptr, 10);
}

bool attrBool(const QDomElement &e, const QString &name)
{
    return attrInt(e, name) != 0;
}

double attrDouble(const QDomElement &e, const QString &name)
{
    return attrText(e, name).toDouble();
}

QVariant attrVariant(const QDomElement &e, const QString &textName, const QString &typeName)
{
    QVariant v(attrText(e, textName));
    const int stored = attrInt(e, typeName);
    if (stored > 0)
        convertVariant(v, qtTypeFromStored(stored));
    return v;
}

void setAttrInt(QDomElement &e, const QString &name, qlonglong value)
{
    e.setAttribute(name, value);
}

namespace {

// QVariant turns a char-type value into the character itself but reads text into one as a
// number, so such a value would not survive its own round trip (and a control character
// would make the document ill-formed): these are written as their number.
QString variantText(const QVariant &v)
{
    switch (v.userType()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QString::number(v.toInt());
    default:
        return v.toString();
    }
}

} // namespace

void setAttrVariant(QDomElement &e, const QString &textName, const QString &typeName,
                    const QVariant &v)
{
    e.setAttribute(textName, variantText(v));
    setAttrInt(e, typeName, storedTypeNumber(v.userType()));
}

QDomElement appendChildElement(QDomElement &parent, const QString &tag)
{
    QDomElement child = parent.ownerDocument().createElement(tag);
    parent.appendChild(child);
    return child;
}

namespace {

// A type's number in stored files. Qt 4 numbered the core types from 1, the GUI types from
// QFont 64 to QQuaternion 86 and its extended core types (void*, long, short, char, ...)
// from 128; Qt 5 and Qt 6 renumbered all but the first core types. A type can be listed for
// reading only, when stored files give it a number that it never gets written with.
struct StoredType
{
    int stored;
    int type;
    bool written;
};

// clang-format off
constexpr StoredType storedTypes[] = {
    {0, QMetaType::UnknownType, true},
    {1, QMetaType::Bool, true},
    {2, QMetaType::Int, true},
    {3, QMetaType::UInt, true},
    {4, QMetaType::LongLong, true},
    {5, QMetaType::ULongLong, true},
    {6, QMetaType::Double, true},
    {7, QMetaType::QChar, true},
    {8, QMetaType::QVariantMap, true},
    {9, QMetaType::QVariantList, true},
    {10, QMetaType::QString, true},
    {11, QMetaType::QStringList, true},
    {12, QMetaType::QByteArray, true},
    {13, QMetaType::QBitArray, true},
    {14, QMetaType::QDate, true},
    {15, QMetaType::QTime, true},
    {16, QMetaType::QDateTime, true},
    {17, QMetaType::QUrl, true},
    {18, QMetaType::QLocale, true},
    {19, QMetaType::QRect, true},
    {20, QMetaType::QRectF, true},
    {21, QMetaType::QSize, true},
    {22, QMetaType::QSizeF, true},
    {23, QMetaType::QLine, true},
    {24, QMetaType::QLineF, true},
    {25, QMetaType::QPoint, true},
    {26, QMetaType::QPointF, true},
    {27, qt5OnlyRegExpType, true},
    {28, QMetaType::QVariantHash, true},
    {29, QMetaType::QEasingCurve, true},
    {30, QMetaType::QUuid, true},
    {64, QMetaType::QFont, true},
    {65, QMetaType::QPixmap, true},
    {66, QMetaType::QBrush, true},
    {67, QMetaType::QColor, true},
    {68, QMetaType::QPalette, true},
    {69, QMetaType::QIcon, true},
    {70, QMetaType::QImage, true},
    {71, QMetaType::QPolygon, true},
    {72, QMetaType::QRegion, true},
    {73, QMetaType::QBitmap, true},
    {74, QMetaType::QCursor, true},
    {75, QMetaType::QSizePolicy, true},
    {76, QMetaType::QKeySequence, true},
    {77, QMetaType::QPen, true},
    {78, QMetaType::QTextLength, true},
    {79, QMetaType::QTextFormat, true},
    {80, qt5OnlyMatrixType, true},
    {81, QMetaType::QTransform, true},
    {82, QMetaType::QMatrix4x4, true},
    {83, QMetaType::QVector2D, true},
    {84, QMetaType::QVector3D, true},
    {85, QMetaType::QVector4D, true},
    {86, QMetaType::QQuaternion, true},
    // Qt 4 had no color space; Qt 5 builds wrote its Qt 5 number.
    {87, QMetaType::QColorSpace, true},
    {127, QMetaType::User, true},
    {128, QMetaType::VoidStar, true},
    {129, QMetaType::Long, true},
    {130, QMetaType::Short, true},
    {131, QMetaType::Char, true},
    {132, QMetaType::ULong, true},
    {133, QMetaType::UShort, true},
    {134, QMetaType::UChar, true},
    {135, QMetaType::Float, true},
    {136, QMetaType::QObjectStar, true},
    // The extended core types that Qt 4 did not have, numbered after the others as Qt 5 did.
    {137, QMetaType::SChar, true},
    {138, QMetaType::QVariant, true},
    {139, QMetaType::QModelIndex, true},
    {140, QMetaType::Void, true},
    {141, QMetaType::QRegularExpression, true},
    {142, QMetaType::QJsonValue, true},
    {143, QMetaType::QJsonObject, true},
    {144, QMetaType::QJsonArray, true},
    {145, QMetaType::QJsonDocument, true},
    {146, QMetaType::QByteArrayList, true},
    {147, QMetaType::QPersistentModelIndex, true},
    {148, QMetaType::Nullptr, true},
    {149, QMetaType::QCborSimpleType, true},
    {150, QMetaType::QCborValue, true},
    {151, QMetaType::QCborArray, true},
    {152, QMetaType::QCborMap, true},
    // Numbers that Qt 4 never wrote and Qt 5 builds read as their own numbers for these types
    // (the same in Qt 6).
    {31, QMetaType::VoidStar, false},
    {32, QMetaType::Long, false},
    {33, QMetaType::Short, false},
    {34, QMetaType::Char, false},
    {35, QMetaType::ULong, false},
    {36, QMetaType::UShort, false},
    {37, QMetaType::UChar, false},
    {38, QMetaType::Float, false},
    {39, QMetaType::QObjectStar, false},
    {40, QMetaType::SChar, false},
    {41, QMetaType::QVariant, false},
    {42, QMetaType::QModelIndex, false},
    {43, QMetaType::Void, false},
    {44, QMetaType::QRegularExpression, false},
    {45, QMetaType::QJsonValue, false},
    {46, QMetaType::QJsonObject, false},
    {47, QMetaType::QJsonArray, false},
    {48, QMetaType::QJsonDocument, false},
    {49, QMetaType::QByteArrayList, false},
    {50, QMetaType::QPersistentModelIndex, false},
    {51, QMetaType::Nullptr, false},
    {52, QMetaType::QCborSimpleType, false},
    {53, QMetaType::QCborValue, false},
    {54, QMetaType::QCborArray, false},
    {55, QMetaType::QCborMap, false},
    {121, QMetaType::QSizePolicy, false},
};
// clang-format on

// The number of types that stored files have none for (user types, QPolygonF, ...).
constexpr int storedUserType = 127;

} // namespace

int storedTypeNumber(int qtType)
{
    if (qtType == QMetaType::UnknownType)
        return 0;
    for (const StoredType &t : storedTypes) {
        if (t.written && t.type == qtType)
            return t.stored;
    }
    return storedUserType;
}

int qtTypeFromStored(int storedType)
{
    for (const StoredType &t : storedTypes) {
        if (t.stored == storedType)
            return t.type;
    }
    return QMetaType::UnknownType;
}

QString colorText(const QColor &color)
{
    return color.name();
}

QColor colorFromText(const QString &name)
{
    QColor c;
    c.setNamedColor(name);
    return c;
}

void writeColor(QDataStream &s, const QColor &color)
{
    s << colorText(color);
}

QColor readColor(QDataStream &s)
{
    QString name;
    s >> name;
    return colorFromText(name);
}

namespace {

constexpr QChar fontSeparator(u',');
// Fields of Qt 5's QFont::toString(), then the style name when the font has one.
constexpr int legacyFontFields = 10;
// Fields of Qt 6's QFont::toString(), the weight on the OpenType scale, then the style name.
constexpr int openTypeFontFields = 16;
constexpr int weightField = 4;

// Text of the fields of Qt 6's form in Qt 5's: the first ten, the weight carried to Qt 5's
// scale, and the style name. Any other text is returned as it is.
QString legacyFontForm(const QString &text)
{
    QStringList fields = text.split(fontSeparator);
    if (fields.size() != openTypeFontFields && fields.size() != openTypeFontFields + 1)
        return text;
    const QString styleName = fields.size() > openTypeFontFields ? fields.last() : QString();
    fields[weightField] = QString::number(legacyFromOpenTypeWeight(fields.at(weightField).toInt()));
    fields.erase(fields.begin() + legacyFontFields, fields.end());
    if (!styleName.isEmpty())
        fields.append(styleName);
    return fields.join(fontSeparator);
}

} // namespace

QString fontText(const QFont &font)
{
    QStringList fields = {font.family(),
                          QString::number(font.pointSizeF()),
                          QString::number(font.pixelSize()),
                          QString::number(int(font.styleHint())),
                          QString::number(legacyFontWeight(font)),
                          QString::number(int(font.style())),
                          QString::number(int(font.underline())),
                          QString::number(int(font.strikeOut())),
                          QString::number(int(font.fixedPitch())),
                          QStringLiteral("0")};
    if (!font.styleName().isEmpty())
        fields.append(font.styleName());
    return fields.join(fontSeparator);
}

void fontFromText(QFont &font, const QString &text)
{
    const QString legacy = legacyFontForm(text);
    if (!legacy.isEmpty() && !legacy.startsWith(fontSeparator)) {
        fontFromLegacyText(font, legacy);
        return;
    }
    // A placeholder family lets Qt read the other fields; the family is then emptied.
    if (legacy.isEmpty() || fontFromLegacyText(font, QStringLiteral("_") + legacy))
        font.setFamily(QString());
}

void writeBool(QDataStream &s, bool b)
{
    s << qint8(b ? 1 : 0);
}

namespace {

// One number of type T off the stream, widened to int; 0 past the end.
template <class T> int readAs(QDataStream &s)
{
    T v = 0;
    s >> v;
    return v;
}

} // namespace

bool readBool(QDataStream &s)
{
    return readAs<qint8>(s) != 0;
}

void writeInt8(QDataStream &s, int v)
{
    s << qint8(quint8(v & 0xff));
}

int readInt8(QDataStream &s)
{
    return readAs<qint8>(s);
}

int readUInt8(QDataStream &s)
{
    return readAs<quint8>(s);
}

void writeInt16(QDataStream &s, int v)
{
    s << qint16(quint16(v & 0xffff));
}

int readInt16(QDataStream &s)
{
    return readAs<qint16>(s);
}

int readUInt16(QDataStream &s)
{
    return readAs<quint16>(s);
}

} // namespace kelvora::internal
