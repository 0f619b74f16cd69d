// Fonts as stored files carry them, the same on Qt 5 and Qt 6: weights on Qt 5's scale and the
// text of Qt 5's QFont::toString().
#include <QFont>
#include <gtest/gtest.h>

#include "internal/persist_p.h"
#include "internal/persistfont_p.h"

using namespace kelvora::internal;

namespace {

TEST(FontWeights, EveryQt5WeightSurvivesTheOpenTypeScale)
{
    for (int weight = 0; weight <= 99; ++weight)
        EXPECT_EQ(legacyFromOpenTypeWeight(openTypeFromLegacyWeight(weight)), weight) << weight;
}

TEST(FontWeights, NamedWeightsMatch)
{
    const int pairs[][2] = {{0, 100},  {12, 200}, {25, 300}, {50, 400}, {57, 500},
                            {63, 600}, {75, 700}, {81, 800}, {87, 900}};
    for (const auto &p : pairs) {
        EXPECT_EQ(openTypeFromLegacyWeight(p[0]), p[1]);
        EXPECT_EQ(legacyFromOpenTypeWeight(p[1]), p[0]);
    }
    EXPECT_EQ(openTypeFromLegacyWeight(37), 348);
}

struct FontTextCase
{
    const char *read;
    const char *written;
};

class FontTexts : public ::testing::TestWithParam<FontTextCase>
{
};

// Both forms are read; the ten-field form (eleven with a style name) is written.
TEST_P(FontTexts, ReadAndWrittenAgain)
{
    QFont font;
    fontFromText(font, QString::fromUtf8(GetParam().read));
    EXPECT_EQ(fontText(font), QString::fromUtf8(GetParam().written));
}

INSTANTIATE_TEST_SUITE_P(
    BothForms, FontTexts,
    ::testing::Values(
        FontTextCase{"Sans,12.5,-1,5,50,0,0,0,0,0", "Sans,12.5,-1,5,50,0,0,0,0,0"},
        FontTextCase{"Sans,12.5,-1,5,75,1,0,0,0,0,Bold Italic",
                     "Sans,12.5,-1,5,75,1,0,0,0,0,Bold Italic"},
        FontTextCase{"Mono,-1,14,2,63,0,1,0,1,0", "Mono,-1,14,2,63,0,1,0,1,0"},
        FontTextCase{"Sans,10,-1,5,37,0,0,1,0,0", "Sans,10,-1,5,37,0,0,1,0,0"},
        FontTextCase{"Sans,12.5,-1,5,400,0,0,0,0,0,0,0,0,0,0,1", "Sans,12.5,-1,5,50,0,0,0,0,0"},
        FontTextCase{"Sans,12.5,-1,5,700,1,0,0,0,0,0,0,0,0,0,1,Bold Italic",
                     "Sans,12.5,-1,5,75,1,0,0,0,0,Bold Italic"},
        FontTextCase{"Mono,-1,14,2,600,0,1,0,1,0,0,0,0,0,0,1", "Mono,-1,14,2,63,0,1,0,1,0"},
        FontTextCase{",9,-1,5,50,0,0,0,0,0", ",9,-1,5,50,0,0,0,0,0"},
        FontTextCase{",9,-1,5,400,0,0,0,0,0,0,0,0,0,0,1", ",9,-1,5,50,0,0,0,0,0"}));

TEST(FontTexts, WrittenAsQt5WritesFonts)
{
    QFont font;
    font.setFamily(QStringLiteral("Sans"));
    font.setPointSizeF(11.25);
    font.setWeight(QFont::Bold);
    font.setStrikeOut(true);
    EXPECT_EQ(fontText(font), QStringLiteral("Sans,11.25,-1,5,75,0,0,1,0,0"));
    // Qt 5's own text is the stored form; Qt 6 writes another.
    if (QT_VERSION_MAJOR < 6) {
        const QFont samples[] = {font, QFont(QStringLiteral("Mono"), 9, QFont::Light, true)};
        for (const QFont &f : samples)
            EXPECT_EQ(fontText(f), f.toString());
    }
}

} // namespace
