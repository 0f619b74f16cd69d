// CSV text: splitting into records with line numbers, quoting, and writing records back.
#include "csvtext.h"

#include <gtest/gtest.h>

namespace {

// Feeds literal CSV text to parseCsv and compares each record's line number, cells and problem
// text, then checks that formatCsvRecord quotes sparingly and that its output parses back
// unchanged. A table of ParseCase rows drives a single parameterised test, with rec building the
// expected records. A malformed row still yields its cells, together with a problem text, and
// parsing carries on after it where text remains.
struct ParseCase
{
    const char *name;
    const char *text;
    QVector<CsvRecord> records;
};

// Lets gtest show the case name in a failure message instead of the raw bytes of the struct.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

// The default empty problem text marks a well-formed record, so only the damaged cases pass a
// third argument.
CsvRecord rec(int line, QStringList cells, const char *problem = "")
{
    return {line, std::move(cells), QString::fromLatin1(problem)};
}

class ParseCsv : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseCsv, GivesRecordsWithTheirLines)
{
    const QVector<CsvRecord> got = parseCsv(QString::fromUtf8(GetParam().text));
    const QVector<CsvRecord> &want = GetParam().records;
    // Stops here on a count mismatch, because the loop indexes both lists by the same i.
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].line, want[i].line) << "record " << i;
        EXPECT_EQ(got[i].cells, want[i].cells) << "record " << i;
        EXPECT_EQ(got[i].problem, want[i].problem) << "record " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCsv,
    ::testing::Values(
        ParseCase{"plain", "a,b\n1,2\n", {rec(1, {"a", "b"}), rec(2, {"1", "2"})}},
        ParseCase{"no final newline", "a,b\n1,2", {rec(1, {"a", "b"}), rec(2, {"1", "2"})}},
        ParseCase{"crlf and blank lines",
                  "a,b\r\n\r\n\n1,2\r\n",
                  {rec(1, {"a", "b"}), rec(4, {"1", "2"})}},
        ParseCase{"empty cells", ",\n,x,\n", {rec(1, {"", ""}), rec(2, {"", "x", ""})}},
        ParseCase{"quoted commas and quotes",
                  "\"a,b\",\"say \"\"hi\"\"\",\"\"\n",
                  {rec(1, {"a,b", "say \"hi\"", ""})}},
        ParseCase{"quoted line break keeps the start line",
                  "\"two\nlines\",x\nnext\n",
                  {rec(1, {"two\nlines", "x"}), rec(3, {"next"})}},
        ParseCase{"quote inside an unquoted cell", "5\"x,y\n", {rec(1, {"5\"x", "y"})}},
        ParseCase{"byte-order mark",
                  "\xef\xbb\xbf"
                  "a\n",
                  {rec(1, {"a"})}},
        ParseCase{"text after a closing quote",
                  "\"a\"b,c\nok\n",
                  {rec(1, {"ab", "c"}, "text after a closing quote"), rec(2, {"ok"})}},
        ParseCase{"unterminated quote",
                  "a\n\"open,\nrest\n",
                  {rec(1, {"a"}), rec(2, {"open,\nrest\n"}, "unterminated quoted cell")}},
        ParseCase{"empty text", "", {}}));

TEST(FormatCsvRecord, QuotesOnlyWhatNeedsIt)
{
    const QStringList cells{"plain", "a,b", "say \"hi\"", "two\nlines", "", " spaced "};
    const QString line = formatCsvRecord(cells);
    // The empty cell and the one with outer spaces stay unquoted, so the parser must keep spaces
    // for the round trip below to hold.
    EXPECT_EQ(line, QStringLiteral("plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",, spaced \n"));
    const QVector<CsvRecord> back = parseCsv(line);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.first().cells, cells);
    EXPECT_TRUE(back.first().problem.isEmpty());
}

} // namespace
