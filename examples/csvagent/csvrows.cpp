#include "csvrows.h"

#include "csvcolumns.h"

#include "datamodel/mdataset.h"

CsvRowsResult fillRecordFromCsvRows(MDataSet &set, const QString &path,
                                    const std::function<void(int line)> &onRow,
                                    const std::function<void(const CsvProblem &)> &onProblem)
{
    CsvRowsResult result;
    QVector<CsvRecord> records;
    QString problem;
    if (!readCsvFile(path, records, problem)) {
        onProblem({0, problem});
        return result;
    }
    result.readable = true;

    const CsvColumns columns(records.first().cells, set.DataType(), CsvColumns::IgnoreColumn);
    for (const QString &name : columns.UnusedNames())
        onProblem({records.first().line,
                   QStringLiteral("column \"%1\" names no field; ignored").arg(name)});
    for (int i = 1; i < records.size(); ++i) {
        const CsvRecord &row = records.at(i);
        if (columns.StoreRow(row, set, 0, problem)) {
            ++result.rowsUsed;
            onRow(row.line);
        } else {
            ++result.rowsSkipped;
            onProblem({row.line, problem});
        }
    }
    return result;
}
