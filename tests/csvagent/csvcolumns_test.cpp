// Binding the columns of a CSV header to the fields of a data type.
#include "csvcolumns.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"

#include <gtest/gtest.h>

namespace {

QString columnName(int i)
{
    return QStringLiteral("C%1").arg(i);
}

// Each column's value lands in the first field of its name, including a field renamed to
// that name after the data type was last looked up, in a header far wider than any
// realistic one.
TEST(CsvColumnsBinding, EveryColumnFindsTheFirstFieldOfItsName)
{
    constexpr int width = 20000;
    MDataSet set;
    MDataType &type = set.DataType();
    MDataFieldType *renamed = type.AddStringField(QStringLiteral("Old"));
    type.AddStringField(columnName(7));
    EXPECT_EQ(type.FieldIndex(columnName(7)), 1);
    renamed->name = columnName(7);

    QStringList header;
    CsvRecord row;
    for (int i = 0; i < width; ++i) {
        header.append(columnName(i));
        row.cells.append(QString::number(i));
    }
    header.append(columnName(3));
    row.cells.append(QStringLiteral("again"));
    header.append(QString());
    row.cells.append(QStringLiteral("unused"));

    const CsvColumns columns(header, type, CsvColumns::AddStringField);
    EXPECT_EQ(columns.UnusedNames(), QStringList{QString()});
    EXPECT_EQ(type.FieldNum(), width + 1);
    QString problem;
    ASSERT_TRUE(columns.StoreRow(row, set, 0, problem)) << qPrintable(problem);
    EXPECT_EQ(set.GetFieldValueByIndex(0, 0).value, QVariant(QStringLiteral("7")));
    EXPECT_EQ(set.GetFieldValue(columnName(3), 0).value, QVariant(QStringLiteral("again")));
    // New fields follow the two listed ones, C7 excepted.
    for (int i : {0, 1, 8, width - 1}) {
        EXPECT_EQ(set.GetFieldValue(columnName(i), 0).value, QVariant(QString::number(i)));
        EXPECT_EQ(type.FieldIndex(columnName(i)), i < 7 ? i + 2 : i + 1);
    }
}

} // namespace
