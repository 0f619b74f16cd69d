// Filling record 0 of a data set from each row of a CSV file in turn.
#include "csvfiles.h"
#include "csvrows.h"

#include "datamodel/mdataset.h"
#include "support/samplefiles.h"

#include <gtest/gtest.h>

namespace {

// What record 0 held at each call of the row callback, and every problem reported.
class CsvRows : public ::testing::Test
{
protected:
    CsvRows() { addTankFields(set); }

    // The row callback copies the values while it runs, because the next row overwrites the same
    // record. Lines, values and problems add up over several runs in one test, as nothing is
    // cleared here.
    CsvRowsResult run(const QString &path)
    {
        return fillRecordFromCsvRows(
            set, path,
            [this](int line) {
                lines.append(line);
                QStringList values;
                for (const char *f : {"Level", "Alarm", "Mode"})
                    values.append(set.GetFieldValue(QString::fromLatin1(f)).value.toString());
                seen.append(values.join(QLatin1Char('|')));
            },
            [this](const CsvProblem &p) { problems.append(p); });
    }

    CsvFiles files;
    MDataSet set;
    QVector<int> lines;
    QStringList seen;
    QVector<CsvProblem> problems;
};

TEST_F(CsvRows, PutsEachRowIntoRecordZero)
{
    const CsvRowsResult r = run(files.write("t.csv", "Alarm,Level,Mode\n"
                                                     "0,12.5,auto\n"
                                                     "\n"
                                                     "3,97.25,\"manual, local\"\n"));
    EXPECT_TRUE(r.readable);
    EXPECT_EQ(r.rowsUsed, 2);
    EXPECT_EQ(r.rowsSkipped, 0);
    EXPECT_EQ(lines, (QVector<int>{2, 4}));
    EXPECT_EQ(seen, (QStringList{"12.5|0|auto", "97.25|3|manual, local"}));
    // The second row replaced the first instead of adding a record.
    EXPECT_EQ(set.DataNum(), 1);
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("Level")).value.userType(), int(QMetaType::Double));
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("Alarm")).value.userType(), int(QMetaType::Int));
    EXPECT_TRUE(problems.isEmpty());
}

TEST_F(CsvRows, SkipsMalformedRowsWithTheirLines)
{
    const CsvRowsResult r = run(files.write("t.csv", "Level,Alarm,Mode\n"
                                                     "1,0,a\n"
                                                     "2,0\n"
                                                     "x,0,b\n"
                                                     "3,0,\"c\n"));
    EXPECT_TRUE(r.readable);
    EXPECT_EQ(r.rowsUsed, 1);
    EXPECT_EQ(r.rowsSkipped, 3);
    EXPECT_EQ(linesOf(problems), (QVector<int>{3, 4, 5}));
    EXPECT_EQ(seen, QStringList{"1|0|a"});
    EXPECT_EQ(set.GetFieldValue(QStringLiteral("Mode")).value, QVariant(QStringLiteral("a")));
}

// No column names Mode, so its stored value must be there at every row, not just the first.
TEST_F(CsvRows, LeavesTheDataTypeAndUncoveredFieldsAlone)
{
    MDataFieldValue mode(QVariant(QStringLiteral("stored")));
    set.SetFieldValue(mode, QStringLiteral("Mode"));
    const CsvRowsResult r = run(files.write("t.csv", "Level,Alarm\n1,0\n2,1\n"));
    EXPECT_EQ(r.rowsUsed, 2);
    EXPECT_EQ(r.rowsSkipped, 0);
    EXPECT_EQ(set.DataType().FieldNum(), 3);
    EXPECT_EQ(seen, (QStringList{"1|0|stored", "2|1|stored"}));
    EXPECT_TRUE(problems.isEmpty());
}

// The agent's QueryData adds a field for an unknown column; here such a column rejects the file
// before any row, with one problem on the header's line.
TEST_F(CsvRows, ColumnNamingNoFieldReadsNoRow)
{
    const CsvRowsResult r = run(files.write("t.csv", "Level,Time,Alarm\n1,noon,0\n2,dusk,1\n"));
    EXPECT_FALSE(r.readable);
    EXPECT_EQ(r.rowsUsed + r.rowsSkipped, 0);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(set.DataType().FieldNum(), 3);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems.first().line, 1);
    EXPECT_TRUE(problems.first().message.contains(QStringLiteral("column 2, \"Time\"")))
        << qPrintable(problems.first().message);
}

TEST_F(CsvRows, UnreadableFileCallsNoRow)
{
    for (const QString &path : {files.write("empty.csv", ""), files.path("missing.csv")}) {
        // Problems are cleared so that each file is checked for its own. The lines are not, so the
        // check after the loop covers both files.
        problems.clear();
        const CsvRowsResult r = run(path);
        EXPECT_FALSE(r.readable);
        EXPECT_EQ(r.rowsUsed + r.rowsSkipped, 0);
        EXPECT_EQ(linesOf(problems), QVector<int>{0});
    }
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(set.DataNum(), 0);
}

TEST_F(CsvRows, TankReadingsFileReadsWhole)
{
    const CsvRowsResult r = run(testsupport::samplePath(QStringLiteral("tank-readings.csv")));
    // Since an unknown column would stop the reading, six used rows also show that the sample's
    // header names tank fields only.
    EXPECT_EQ(r.rowsUsed, 6);
    EXPECT_EQ(r.rowsSkipped, 0);
    EXPECT_TRUE(problems.isEmpty());
}

} // namespace
