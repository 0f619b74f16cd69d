#include "internal/persist_p.h"

#include <QColor>
#include <QDomDocument>
#include <QFont>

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
        v.convert(qtTypeFromStored(stored));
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
    setAttrInt(e, typeName, storedTypeNumber(int(v.type())));
}

QDomElement appendChildElement(QDomElement &parent, const QString &tag)
{
    QDomElement child = parent.ownerDocument().createElement(tag);
    parent.appendChild(child);
    return child;
}

// Qt 4 numbered the extended core types (void*, long, short, char, ulong, ushort, uchar,
// float, QObject*, ...) from 128 and the GUI types from QSizePolicy 75 to QQuaternion 86;
// its user type was 127. Qt 5 moved the extended core types down by 97, QSizePolicy to
// 121, the GUI types after it down by one, and the user type to 1024.
namespace {
constexpr int qt4ExtOffset = 97;
constexpr int qt4UserType = 127;
constexpr int qt4SizePolicy = 75;
} // namespace

int storedTypeNumber(int qtType)
{
    if (qtType >= QMetaType::User || qtType == QMetaType::QPolygonF)
        return qt4UserType;
    if (qtType >= QMetaType::VoidStar && qtType <= QMetaType::LastCoreType)
        return qtType + qt4ExtOffset;
    if (qtType == QMetaType::QSizePolicy)
        return qt4SizePolicy;
    if (qtType >= QMetaType::QKeySequence && qtType <= QMetaType::QQuaternion)
        return qtType + 1;
    return qtType;
}

int qtTypeFromStored(int storedType)
{
    if (storedType == qt4UserType)
        return QMetaType::User;
    if (storedType >= QMetaType::VoidStar + qt4ExtOffset &&
        storedType <= QMetaType::LastCoreType + qt4ExtOffset)
        return storedType - qt4ExtOffset;
    if (storedType == qt4SizePolicy)
        return QMetaType::QSizePolicy;
    if (storedType > QMetaType::QKeySequence && storedType <= QMetaType::QQuaternion + 1)
        return storedType - 1;
    return storedType;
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

QString fontText(const QFont &font)
{
    return font.toString();
}

void fontFromText(QFont &font, const QString &text)
{
    const QChar separator(QLatin1Char(','));
    if (!text.isEmpty() && !text.startsWith(separator)) {
        font.fromString(text);
        return;
    }
    // A placeholder family lets Qt 5 read the other fields; the family is then emptied.
    if (text.isEmpty() || font.fromString(QStringLiteral("_") + text))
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
