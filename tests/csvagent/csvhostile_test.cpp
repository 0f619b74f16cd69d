// The CSV agent on hostile files: each gives a clear problem on its line or the right values,
// never a crash, a wrapped number or an old file cut short.
#include "csvdataagent.h"
#include "csvfiles.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// One input file and what loading it must give: the result of QueryData, the number of records
// kept, and the line of each problem in order.
struct HostileCase
{
    const char *name;
    QByteArray bytes;
    bool ok;
    int records;
    QVector<int> problemLines;
    const char *message; // a part of the first problem's message
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HostileCase. Without it a failure would dump the raw bytes of the struct instead of the case
// name.
void PrintTo(const HostileCase &c, std::ostream *os)
{
    *os << c.name;
}

QByteArray header()
{
    return "Level,Alarm,Mode,Count\n";
}

// Gives little-endian UTF-16 with its byte-order mark: "L" becomes the bytes 4C 00. Putting a zero
// after each char is right for ASCII text only.
QByteArray utf16(const char *text)
{
    QByteArray bytes("\xff\xfe");
    for (const char *c = text; *c; ++c)
        bytes.append(*c).append('\0');
    return bytes;
}

class HostileCsv : public ::testing::TestWithParam<HostileCase>
{
protected:
    HostileCsv()
    {
        // Count comes fourth, after the tank fields, and is a 64-bit field, so the same number can
        // be tried against both integer widths.
        addTankFields(set);
        auto *count = new MDataFieldType;
        count->name = QStringLiteral("Count");
        count->valueTypeId = QMetaType::LongLong;
        set.DataType().AddField(count);
    }

    CsvFiles files;
    MDataSet set;
    CsvDataAgent agent;
};

TEST_P(HostileCsv, GivesTheRightRecordsOrSaysWhere)
{
    const HostileCase &c = GetParam();
    EXPECT_EQ(agent.QueryData(files.write("t.csv", c.bytes), set), c.ok);
    EXPECT_EQ(set.DataNum(), c.records);
    EXPECT_EQ(linesOf(agent.Problems()), c.problemLines);
    if (!agent.Problems().isEmpty()) {
        EXPECT_TRUE(agent.Problems().first().message.contains(QString::fromLatin1(c.message)))
            << qPrintable(agent.Problems().first().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileCsv,
    ::testing::Values(
        HostileCase{"huge cell",
                    header() + "1,0,a,0\n2,0," + QByteArray(csvMaxRecordLength + 1, 'x') +
                        ",0\n3,0,c,0\n",
                    false,
                    1,
                    {3},
                    "longer than 1048576 characters"},
        HostileCase{"unterminated quote at the end",
                    header() + "1,0,a,0\n2,0,\"open,0\n",
                    false,
                    1,
                    {3},
                    "unterminated quoted cell"},
        HostileCase{"2^32+3 in an int field",
                    header() + "1,4294967299,a,0\n",
                    false,
                    0,
                    {2},
                    "Alarm: \"4294967299\" does not fit int, -2147483648 to 2147483647 "
                    "(column 2)"},
        HostileCase{"below the int range",
                    header() + "1,-2147483649,a,0\n",
                    false,
                    0,
                    {2},
                    "does not fit int"},
        HostileCase{"beyond 64 bits",
                    header() + "1,0,a,9223372036854775808\n",
                    false,
                    0,
                    {2},
                    "does not fit qlonglong"},
        HostileCase{"int and 64-bit limits",
                    header() + "1,2147483647,a,9223372036854775807\n"
                               "1,-2147483648,a,-9223372036854775808\n",
                    true,
                    2,
                    {},
                    ""},
        HostileCase{
            "UTF-16 with byte-order mark", utf16("Level,Alarm\n1,0\n"), false, 0, {0}, "UTF-16"},
        HostileCase{"NUL bytes", QByteArray("Level,Alarm\n1,\0\n", 16), false, 0, {2}, "NUL"},
        HostileCase{
            "CR-only line ends", "Level,Alarm,Mode,Count\r1,0,a,5\r2,3,b,6\r", true, 2, {}, ""},
        HostileCase{"empty file", "", false, 0, {0}, "no header row"},
        HostileCase{"header too long",
                    QByteArray(csvMaxRecordLength + 1, 'L'),
                    false,
                    0,
                    {0},
                    "header row, line 1: the record is longer"}));

// Shares the fixture of the parameterized test but has no parameter, so GetParam() must not be
// called here.
TEST_F(HostileCsv, ValuesOfTheLimitsAndCrOnlyLinesAreExact)
{
    ASSERT_TRUE(agent.QueryData(
        files.write("t.csv", "Alarm,Count\r2147483647,4294967299\r-7,-9223372036854775808\r"),
        set));
    ASSERT_EQ(set.DataNum(), 2);
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("Alarm"), 0).value, QVariant(2147483647));
    // The number that the int field refuses above fits this field and must arrive whole.
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("Count"), 0).value, QVariant(Q_INT64_C(4294967299)));
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("Count"), 1).value.userType(),
              int(QMetaType::LongLong));
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("Count"), 1).value,
              QVariant(std::numeric_limits<qlonglong>::min()));
}

// UpdateData where the file cannot be written as a whole: the old bytes stay.
class CsvSave : public ::testing::Test
{
protected:
    CsvSave()
    {
        addTankFields(set);
        // Each of the 2000 rows takes at least four bytes, a digit, two commas and a newline. That
        // makes 8000 bytes or more, well over the 4096 that the full-disk test allows.
        for (int r = 0; r < 2000; ++r) {
            MDataFieldValue v(QVariant(r * 0.5));
            set.SetFieldValue(v, QStringLiteral("Level"), r);
        }
    }

    CsvFiles files;
    MDataSet set;
    CsvDataAgent agent;
};

// A limit on the file size stands in for a full disk: writing past 4096 bytes fails partway
// through the save.
TEST_F(CsvSave, FullDiskKeepsTheOldFile)
{
    const QByteArray old = "Level\n1\n";
    const QString path = files.write("t.csv", old);
    ASSERT_TRUE(agent.Connect(path));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write returns
    // an error that the agent can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, because a process without privileges could not raise the
    // hard limit again.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, so that the limit and the signal handler, which apply
    // to the whole process, are back in place before any check can leave the test.
    const bool saved_ok = agent.UpdateData(set);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(files.read("t.csv"), old);
    ASSERT_EQ(agent.Problems().size(), 1);
    EXPECT_TRUE(agent.Problems().first().message.contains(path));
    // An empty name gives the directory itself. The old file must be its only entry, so a failed
    // save leaves no partial or temporary file behind.
    EXPECT_EQ(QDir(files.path(QString())).entryList(QDir::Files), QStringList{"t.csv"});
}

TEST_F(CsvSave, RefusesWhatIsNotARegularFile)
{
    const QString fifo = files.path("fifo.csv");
    // A FIFO without a reader blocks whoever opens it just for writing, so an agent that did not
    // look at the file type first could hang here.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = files.path("link.csv");
    ASSERT_TRUE(QFile::link(fifo, link));
    const QString dir = files.path("dir.csv");
    ASSERT_TRUE(QDir().mkdir(dir));
    for (const QString &path : {fifo, link, dir}) {
        // Connecting to such a path succeeds; the refusal comes with the save. The link is refused
        // for what it points to.
        ASSERT_TRUE(agent.Connect(path));
        EXPECT_FALSE(agent.UpdateData(set)) << qPrintable(path);
        ASSERT_EQ(agent.Problems().size(), 1);
        EXPECT_TRUE(agent.Problems().first().message.contains(QStringLiteral("not a regular file")))
            << qPrintable(agent.Problems().first().message);
    }
    // The struct keyword is needed because the function stat hides the type of the same name. The
    // checks below show that no path was replaced by a regular file.
    struct stat st
    {
    };
    ASSERT_EQ(stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(dir).isDir());
}

TEST_F(CsvSave, LinkToARegularFileReplacesItsTarget)
{
    const QString target = files.write("target.csv", "old\n");
    const QString link = files.path("link.csv");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(agent.Connect(link));
    ASSERT_TRUE(agent.UpdateData(set));
    // Renaming a new file over the link's own path would turn the link into a regular file and
    // leave the target old. The link must survive and the target hold the new rows, the first with
    // Level 0.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(files.read("target.csv").startsWith("Level,Alarm,Mode\n0,"));
}

} // namespace
