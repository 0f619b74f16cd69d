// The CSV data agent: filling a data set from a file with typed cells, skipping malformed
// rows, and storing a data set back.
#include "csvdataagent.h"
#include "csvfiles.h"

#include "dataaccess/mdataaccess.h"
#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"
#include "support/samplefiles.h"

#include <QColor>
#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with an agent that has no
// file and a set that has the three tank fields but no records.
class CsvAgent : public ::testing::Test
{
protected:
    CsvAgent() { addTankFields(set); }

    QVariant value(const char *field, int record)
    {
        return set.GetFieldValue(QString::fromLatin1(field), record).value;
    }

    CsvFiles files;
    MDataSet set;
    CsvDataAgent agent;
};

// The header order differs from the field order, so cells must be matched by name. Site names no
// field: loading adds a String field for it, which takes the field count from 3 to 4.
TEST_F(CsvAgent, FillsTypedValuesByHeaderName)
{
    // The second row covers the cell syntax: a comma inside quotes stays in the cell, a doubled
    // quote gives one quote, and spaces around 97.25 do not stop it from being read as a number.
    const QString path = files.write("t.csv", "Mode,Level,Site,Alarm\n"
                                              "auto,12.5,north,0\n"
                                              "\"manual, local\", 97.25 ,\"a \"\"b\"\"\",3\n"
                                              "auto,,,2\n");
    ASSERT_TRUE(agent.QueryData(path, set));
    ASSERT_EQ(set.DataNum(), 3);
    EXPECT_EQ(value("Level", 0), QVariant(12.5));
    EXPECT_EQ(value("Level", 0).userType(), int(QMetaType::Double));
    EXPECT_EQ(value("Alarm", 1), QVariant(3));
    EXPECT_EQ(value("Alarm", 1).userType(), int(QMetaType::Int));
    EXPECT_EQ(value("Mode", 1), QVariant(QStringLiteral("manual, local")));
    EXPECT_EQ(value("Site", 1), QVariant(QStringLiteral("a \"b\"")));
    // An empty cell depends on its field: in a double field it gives an invalid QVariant, so "no
    // reading" differs from 0, while in a text field it gives an empty string.
    EXPECT_FALSE(value("Level", 2).isValid());
    EXPECT_EQ(value("Site", 2), QVariant(QString()));
    const MDataFieldType *site = set.DataType().GetField(QStringLiteral("Site"));
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->typeName, QStringLiteral("String"));
    EXPECT_EQ(set.DataType().FieldNum(), 4);
    // Filling the set from a file does not count as a change to it.
    EXPECT_FALSE(set.IsChanged());
    EXPECT_TRUE(agent.Problems().isEmpty());
}

// A field's value-type code is the number Qt 5 gave the type, also on Qt 6, where the GUI
// types have other ids: a color column gives colors on both.
TEST_F(CsvAgent, ValueTypeCodesNumberTypesAsQt5DoesOnEveryQt)
{
    auto *color = new MDataFieldType;
    color->name = QStringLiteral("Color");
    color->valueTypeId = 67;
    set.DataType().AddField(color);
    const QString path = files.write("c.csv", "Color,Level\n#ff0000,1\n");
    ASSERT_TRUE(agent.QueryData(path, set));
    ASSERT_EQ(set.DataNum(), 1);
    EXPECT_EQ(value("Color", 0).userType(), int(QMetaType::QColor));
    EXPECT_EQ(value("Color", 0).value<QColor>(), QColor(255, 0, 0));
}

TEST_F(CsvAgent, SkipsMalformedRowsAndSaysWhere)
{
    const QString path = files.write("t.csv", "Level,Alarm,Mode\n"
                                              "1,0,a\n"
                                              "2,0\n"
                                              "3,high,b\n"
                                              "4.5,0,c\n"
                                              "5,1.5,d\n"
                                              "6,0,e,extra\n"
                                              "\"7\"x,0,f\n"
                                              "8,1,g\n");
    // The result is false as soon as a row is skipped, yet the good rows are still stored. Callers
    // must look at Problems() to tell this from a file that gave nothing.
    EXPECT_FALSE(agent.QueryData(path, set));
    EXPECT_EQ(linesOf(agent.Problems()), (QVector<int>{3, 4, 6, 7, 8}));
    ASSERT_EQ(set.DataNum(), 3);
    EXPECT_EQ(value("Level", 0), QVariant(1.0));
    EXPECT_EQ(value("Level", 1), QVariant(4.5));
    EXPECT_EQ(value("Mode", 2), QVariant(QStringLiteral("g")));
    EXPECT_TRUE(agent.Problems().at(1).message.contains(QStringLiteral("high")));
}

TEST_F(CsvAgent, UnreadableFileLeavesTheSetAlone)
{
    MDataFieldValue v(QVariant(42.0));
    set.SetFieldValue(v, QStringLiteral("Level"));
    // The four cases are a file of no bytes, one of line ends only, a header whose opening quote
    // is never closed, and a path where no file was written.
    const QString cases[] = {files.write("empty.csv", ""), files.write("blank.csv", "\n\r\n"),
                             files.write("badheader.csv", "\"Level,Alarm\n1,2\n"),
                             files.path("missing.csv")};
    for (const QString &path : cases) {
        EXPECT_FALSE(agent.QueryData(path, set)) << qPrintable(path);
        ASSERT_EQ(agent.Problems().size(), 1) << qPrintable(path);
        EXPECT_EQ(agent.Problems().first().line, 0);
        EXPECT_EQ(set.DataNum(), 1);
        EXPECT_EQ(value("Level", 0), QVariant(42.0));
    }
}

// A header without rows is a success, unlike an empty file: the record set here beforehand is
// replaced by none.
TEST_F(CsvAgent, HeaderOnlyGivesNoRecords)
{
    MDataFieldValue v(QVariant(42.0));
    set.SetFieldValue(v, QStringLiteral("Level"));
    EXPECT_TRUE(agent.QueryData(files.write("t.csv", "Level,Alarm,Mode\n"), set));
    EXPECT_EQ(set.DataNum(), 0);
}

TEST_F(CsvAgent, StoresAndReadsBack)
{
    const QString path = files.path("out.csv");
    ASSERT_TRUE(agent.Connect(path));
    const QVariant rows[][3] = {{12.5, 0, QStringLiteral("auto")},
                                {0.1, -3, QStringLiteral("manual, \"local\"")}};
    for (int r = 0; r < 2; ++r) {
        for (int f = 0; f < 3; ++f) {
            MDataFieldValue v(rows[r][f]);
            set.SetFieldValueByIndex(v, f, r);
        }
    }
    // Index 2 becomes a null record and the next value goes to index 3. Storing must pass over the
    // null entry, so the file gets three rows, not four.
    set.DataList().append(nullptr);
    MDataFieldValue late(QVariant(7.0));
    set.SetFieldValue(late, QStringLiteral("Level"), 3);
    // Alarm was never set in the last record, so the field's default is written in its place and
    // the row reads 7,9 and an empty Mode.
    set.DataType().FieldAt(1)->defaultValue = QStringLiteral("9");

    ASSERT_TRUE(agent.UpdateData(set));
    // The exact bytes matter: columns in field order, a plain newline after each row, and quotes
    // only around the cell that needs them.
    EXPECT_EQ(files.read("out.csv"), QByteArray("Level,Alarm,Mode\n"
                                                "12.5,0,auto\n"
                                                "0.1,-3,\"manual, \"\"local\"\"\"\n"
                                                "7,9,\n"));

    MDataSet back;
    addTankFields(back);
    ASSERT_TRUE(agent.RegetData(back));
    ASSERT_EQ(back.DataNum(), 3);
    for (int r = 0; r < 2; ++r) {
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(back.GetFieldValueByIndex(f, r).value, rows[r][f]) << r << "," << f;
    }
    // The second set has no default for Alarm, so this 9 can only come from the file. The null
    // record left no row, which makes the late record number 2 here.
    EXPECT_EQ(back.GetFieldValueByIndex(1, 2).value, QVariant(9));
}

TEST_F(CsvAgent, NeedsAFileToRegetAndUpdate)
{
    EXPECT_FALSE(agent.Connect(QString()));
    EXPECT_FALSE(agent.RegetData(set));
    EXPECT_FALSE(agent.UpdateData(set));
    // Two calls have failed by now, but the list holds one problem: failures do not pile up.
    EXPECT_EQ(agent.Problems().size(), 1);
    ASSERT_TRUE(agent.Connect(files.path("a.csv")));
    // Disconnecting works only with the path that is connected; another path is refused and leaves
    // the connection in place, as the next line shows.
    EXPECT_FALSE(agent.DisConnect(files.path("b.csv")));
    EXPECT_TRUE(agent.DisConnect(files.path("a.csv")));
    EXPECT_FALSE(agent.DisConnect(QString()));
    EXPECT_FALSE(agent.UpdateData(set));
}

TEST_F(CsvAgent, WorksThroughTheRegistry)
{
    MDataAccess access;
    // The registry gets a pointer to a fixture member, so this test relies on it not deleting the
    // agent.
    access.RegisterAgent(QStringLiteral("csv:"), QStringLiteral("tank"), &agent);
    MDataAgent *found = access.GetAgent(QStringLiteral("csv:"), QStringLiteral("tank"));
    ASSERT_EQ(found, &agent);
    EXPECT_TRUE(
        found->QueryData(testsupport::samplePath(QStringLiteral("tank-readings.csv")), set));
    EXPECT_EQ(set.DataNum(), 6);
    EXPECT_EQ(value("Mode", 4), QVariant(QStringLiteral("manual, local")));
    EXPECT_FALSE(found->QueryMeta(QString(), set.DataType(), QStringList()));
}

} // namespace
