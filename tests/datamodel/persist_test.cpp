// The variant-type numbering of stored XML files (Qt 4's), mapped both ways.
#include <QColor>
#include <QDomDocument>
#include <QFont>
#include <QIODevice>
#include <QVariant>
#include <gtest/gtest.h>

#include "internal/persist_p.h"

using namespace kelvora::internal;

// One pair of type numbers, used in both directions: the QMetaType id of the running Qt and the
// number kept in stored files.
struct TypeNumberCase
{
    int qt5;
    int stored;
};

class TypeNumbering : public ::testing::TestWithParam<TypeNumberCase>
{
};

// Checking each pair both ways shows that, for the listed types, no two share a stored number.
TEST_P(TypeNumbering, MapsBothWays)
{
    EXPECT_EQ(storedTypeNumber(GetParam().qt5), GetParam().stored);
    EXPECT_EQ(qtTypeFromStored(GetParam().stored), GetParam().qt5);
}

// Low core types keep their number, while others shift: Float, 38 in Qt 5, is stored as 135. The
// size policy takes 75, so the key sequence follows at 76. User types go to 127.
INSTANTIATE_TEST_SUITE_P(
    Qt4Numbers, TypeNumbering,
    ::testing::Values(
        TypeNumberCase{QMetaType::UnknownType, 0}, TypeNumberCase{QMetaType::Int, 2},
        TypeNumberCase{QMetaType::Double, 6}, TypeNumberCase{QMetaType::QString, 10},
        TypeNumberCase{QMetaType::QDateTime, 16}, TypeNumberCase{QMetaType::QEasingCurve, 29},
        TypeNumberCase{QMetaType::VoidStar, 128}, TypeNumberCase{QMetaType::Long, 129},
        TypeNumberCase{QMetaType::Float, 135}, TypeNumberCase{QMetaType::QVariant, 138},
        TypeNumberCase{QMetaType::QFont, 64}, TypeNumberCase{QMetaType::QColor, 67},
        TypeNumberCase{QMetaType::QCursor, 74}, TypeNumberCase{QMetaType::QSizePolicy, 75},
        TypeNumberCase{QMetaType::QKeySequence, 76}, TypeNumberCase{QMetaType::QQuaternion, 86},
        TypeNumberCase{QMetaType::User, 127}));

TEST(VariantAttributes, FloatAndColorKeepTheirTypeThroughStoredNumbers)
{
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("E"));
    // The value goes into attribute V and its stored type number into T. Reading needs both, since
    // the text 1.5 alone could equally be a double.
    setAttrVariant(e, QStringLiteral("V"), QStringLiteral("T"), QVariant(1.5f));
    EXPECT_EQ(e.attribute(QStringLiteral("T")), QStringLiteral("135"));
    EXPECT_EQ(attrVariant(e, QStringLiteral("V"), QStringLiteral("T")).userType(),
              int(QMetaType::Float));

    // Writing again to the same element must overwrite both attributes, or the color would be read
    // with the float's type number.
    setAttrVariant(e, QStringLiteral("V"), QStringLiteral("T"), QVariant(QColor(Qt::red)));
    EXPECT_EQ(e.attribute(QStringLiteral("V")), QStringLiteral("#ff0000"));
    EXPECT_EQ(e.attribute(QStringLiteral("T")), QStringLiteral("67"));
    EXPECT_EQ(attrVariant(e, QStringLiteral("V"), QStringLiteral("T")).value<QColor>(),
              QColor(Qt::red));
}

TEST(VariantAttributes, CharTypesAreWrittenAsTheNumberTheyAreReadAs)
{
    struct Case
    {
        QVariant value;
        const char *text;
        const char *stored;
    };
    // Characters are written as decimal numbers, so 65 and not A. Code 7 shows why: XML 1.0 does
    // not allow that control character in a document.
    const Case cases[] = {
        {QVariant::fromValue(char(65)), "65", "131"},
        {QVariant::fromValue(char(7)), "7", "131"},
        {QVariant::fromValue(static_cast<signed char>(-5)), "-5", "137"},
        {QVariant::fromValue(static_cast<unsigned char>(200)), "200", "134"},
    };
    QDomDocument doc;
    for (const Case &c : cases) {
        QDomElement e = doc.createElement(QStringLiteral("E"));
        setAttrVariant(e, QStringLiteral("V"), QStringLiteral("T"), c.value);
        EXPECT_EQ(e.attribute(QStringLiteral("V")), QLatin1String(c.text));
        EXPECT_EQ(e.attribute(QStringLiteral("T")), QLatin1String(c.stored));
        const QVariant back = attrVariant(e, QStringLiteral("V"), QStringLiteral("T"));
        // The integer comparison below would also pass for a plain int, so the exact type is
        // checked first.
        EXPECT_EQ(back.userType(), c.value.userType()) << c.text;
        EXPECT_EQ(back.toInt(), c.value.toInt()) << c.text;
    }
}

TEST(Int16Fields, SignAndZeroExtension)
{
    QByteArray bytes;
    {
        // The inner block ends the writing stream before the bytes are read.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_8);
        // Only the low 16 bits are kept: 70000 becomes 4464 and 40000 becomes 0x9c40.
        writeInt16(out, 70000);
        writeInt16(out, -1);
        writeInt16(out, 40000);
    }
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_8);
    EXPECT_EQ(readInt16(in), 4464);
    EXPECT_EQ(readInt16(in), -1);
    // The same two bytes read as signed would give 40000 - 65536 = -25536, so the caller has to
    // pick the reader that suits the field.
    EXPECT_EQ(readUInt16(in), 40000);
}
