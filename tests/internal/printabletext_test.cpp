// Input texts as messages and kelvora-tool's summaries print them: what a terminal would act
// on becomes an escape, and every escape stands for one character of the input.
#include <QString>
#include <cctype>
#include <gtest/gtest.h>
#include <string>

#include "internal/printabletext_p.h"

namespace {

struct PrintableCase
{
    const char *name;
    QString text;
    const char *shown;
};

const PrintableCase printableCases[] = {
    {"plain", QStringLiteral("Tank 1 (m)"), "Tank 1 (m)"},
    {"empty", QString(), ""},
    {"escape sequence", QStringLiteral("\x1b[2J"), "\\u001b[2J"},
    {"nul", QString(QChar(0)), "\\u0000"},
    {"line ends and tab", QStringLiteral("a\r\nb\tc"), "a\\u000d\\u000ab\\u0009c"},
    {"last C0 and space", QStringLiteral("\x1f "), "\\u001f "},
    {"tilde and del", QStringLiteral("~\x7f"), "~\\u007f"},
    {"C1 bounds", QString(QChar(0x80)) + QChar(0x9b) + QChar(0x9f), "\\u0080\\u009b\\u009f"},
    {"after C1", QString(QChar(0xa0)) + QChar(0xe9), "\u00a0\u00e9"},
    {"backslash", QStringLiteral("a\\b"), "a\\\\b"},
    // The six characters of an escape's text, not an escape character.
    {"escape text", QStringLiteral("\\u001b"), "\\\\u001b"},
    {"line separator and emoji", QString(QChar(0x2028)) + QString::fromUtf8("\xf0\x9f\x98\x80"),
     "\u2028\U0001F600"},
};

class Printable : public ::testing::TestWithParam<PrintableCase>
{
};

TEST_P(Printable, EscapesControlsAndBackslashes)
{
    EXPECT_EQ(kelvora::internal::printable(GetParam().text).toStdString(),
              std::string(GetParam().shown));
}

std::string printableName(const ::testing::TestParamInfo<PrintableCase> &info)
{
    std::string name = info.param.name;
    for (char &c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Texts, Printable, ::testing::ValuesIn(printableCases), printableName);

} // namespace
