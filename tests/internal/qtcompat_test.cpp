// What the library does the same on Qt 5 and Qt 6: stored type numbers and the rounding of
// doubles to integers.
#include <QColor>
#include <QDomDocument>
#include <QVariant>
#include <gtest/gtest.h>

#include "internal/persist_p.h"
#include "internal/qtcompat_p.h"

using namespace kelvora::internal;

namespace {

// Checks that type numbers and the rounding of doubles come out the same whichever Qt the library
// is built with. One table of pairs is run through storedTypeNumber() and qtTypeFromStored(), so
// each row must hold in both directions; the numbers for which the two functions are not inverses
// have tests of their own. A color is then written to XML attributes and read back, which shows
// the same numbers in use.
struct StoredNumberCase
{
    int type;
    // Can differ from QMetaType's own value: QMetaType::Long is stored as 129 and QMetaType::User
    // as 127.
    int stored;
};

class StoredNumbers : public ::testing::TestWithParam<StoredNumberCase>
{
};

TEST_P(StoredNumbers, MapBothWays)
{
    EXPECT_EQ(storedTypeNumber(GetParam().type), GetParam().stored);
    EXPECT_EQ(qtTypeFromStored(GetParam().stored), GetParam().type);
}

// Every value type that stream records hold, and the GUI types whose numbers Qt 6 moved.
INSTANTIATE_TEST_SUITE_P(
    EveryRecordType, StoredNumbers,
    ::testing::Values(
        StoredNumberCase{QMetaType::UnknownType, 0}, StoredNumberCase{QMetaType::Bool, 1},
        StoredNumberCase{QMetaType::Int, 2}, StoredNumberCase{QMetaType::UInt, 3},
        StoredNumberCase{QMetaType::LongLong, 4}, StoredNumberCase{QMetaType::ULongLong, 5},
        StoredNumberCase{QMetaType::Double, 6}, StoredNumberCase{QMetaType::QChar, 7},
        StoredNumberCase{QMetaType::QVariantMap, 8}, StoredNumberCase{QMetaType::QVariantList, 9},
        StoredNumberCase{QMetaType::QString, 10}, StoredNumberCase{QMetaType::QStringList, 11},
        StoredNumberCase{QMetaType::QByteArray, 12}, StoredNumberCase{QMetaType::QDate, 14},
        StoredNumberCase{QMetaType::QTime, 15}, StoredNumberCase{QMetaType::QDateTime, 16},
        StoredNumberCase{QMetaType::QVariantHash, 28}, StoredNumberCase{QMetaType::Long, 129},
        StoredNumberCase{QMetaType::Short, 130}, StoredNumberCase{QMetaType::Char, 131},
        StoredNumberCase{QMetaType::ULong, 132}, StoredNumberCase{QMetaType::UShort, 133},
        StoredNumberCase{QMetaType::UChar, 134}, StoredNumberCase{QMetaType::Float, 135},
        StoredNumberCase{QMetaType::SChar, 137}, StoredNumberCase{QMetaType::QFont, 64},
        StoredNumberCase{QMetaType::QPixmap, 65}, StoredNumberCase{QMetaType::QBrush, 66},
        StoredNumberCase{QMetaType::QColor, 67}, StoredNumberCase{QMetaType::QPalette, 68},
        StoredNumberCase{QMetaType::QImage, 70}, StoredNumberCase{QMetaType::QPolygon, 71},
        StoredNumberCase{QMetaType::QSizePolicy, 75}, StoredNumberCase{QMetaType::QKeySequence, 76},
        StoredNumberCase{QMetaType::QPen, 77}, StoredNumberCase{QMetaType::QTransform, 81},
        StoredNumberCase{QMetaType::QMatrix4x4, 82}, StoredNumberCase{QMetaType::QQuaternion, 86},
        StoredNumberCase{QMetaType::User, 127}));

TEST(StoredNumbers, TypesWithoutANumberOfTheirOwnAreStoredAsTheUserType)
{
    // Several types share 127, so storing loses which one it was: 127 reads back as plain
    // QMetaType::User, as the last row of the table above requires.
    EXPECT_EQ(storedTypeNumber(QMetaType::QPolygonF), 127);
    EXPECT_EQ(storedTypeNumber(QMetaType::User + 5), 127);
}

TEST(StoredNumbers, NumbersQt4NeverWroteAreReadAsTheCoreTypesOfTheSameNumber)
{
    EXPECT_EQ(qtTypeFromStored(32), int(QMetaType::Long));
    EXPECT_EQ(qtTypeFromStored(38), int(QMetaType::Float));
    // Reading takes both 38 and 135 for Float, but writing gives 135, so a number read as 38
    // changes when it is stored again.
    EXPECT_EQ(storedTypeNumber(qtTypeFromStored(38)), 135);
}

TEST(StoredNumbers, TheTypeAttributeOfAColorIsTheStoredNumber)
{
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("E"));
    // The value goes to attribute V and its type number to T; reading back is given both names,
    // because T decides the type of the result.
    setAttrVariant(e, QStringLiteral("V"), QStringLiteral("T"), QVariant(QColor(Qt::blue)));
    EXPECT_EQ(e.attribute(QStringLiteral("T")), QStringLiteral("67"));
    const QVariant back = attrVariant(e, QStringLiteral("V"), QStringLiteral("T"));
    EXPECT_EQ(back.userType(), int(QMetaType::QColor));
    EXPECT_EQ(back.value<QColor>(), QColor(Qt::blue));
}

// 2.5 gives 3 and -2.5 gives -2, where std::round() would go away from zero to -3. Values that are
// not halves go to the nearest integer, so -2.6 still gives -3.
TEST(Rounding, HalvesGoTowardsPositiveInfinity)
{
    const struct
    {
        double value;
        qint64 rounded;
    } cases[] = {{-2.5, -2}, {-1.5, -1}, {-0.5, 0}, {0.5, 1},  {1.5, 2},
                 {2.5, 3},   {-2.6, -3}, {2.4, 2},  {-0.4, 0}, {0.0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(roundHalfUp(c.value), c.rounded) << c.value;
}

} // namespace
