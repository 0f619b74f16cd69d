/*
 * Streams a CSV file through record 0 of a data set. The header is matched to the set's fields
 * first; then each row is converted, stored and announced through `onRow` before the next one
 * overwrites it, so the callback must use the record at once. A bad header ends the pass before a
 * row is read, while a malformed row is counted, reported and passed over.
 */
#include "csvrows.h"

#include "csvcolumns.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"

namespace {

// Reports each header cell that names no field; false when there is one.
bool checkHeader(const CsvRecord &header, const CsvColumns &columns, MDataType &type,
                 const std::function<void(const CsvProblem &)> &onProblem)
{
    for (const QString &name : columns.UnusedNames()) {
        onProblem({header.line,
                   QStringLiteral("column %1, %2, names no field (the fields: %3); is the name "
                                  "misspelt, or the file not UTF-8 text with LF or CRLF line "
                                  "ends?")
                       .arg(QString::number(header.cells.indexOf(name) + 1),
                            csvTextForMessage(name), fieldNameList(type))});
    }
    return columns.UnusedNames().isEmpty();
}

} // namespace

CsvRowsResult fillRecordFromCsvRows(MDataSet &set, const QString &path,
                                    const std::function<void(int line)> &onRow,
                                    const std::function<void(const CsvProblem &)> &onProblem)
{
    CsvRowsResult result;
    CsvReader reader(path);
    CsvRecord header;
    if (!reader.readHeader(header)) {
        onProblem(reader.failure());
        return result;
    }
    const CsvColumns columns(header.cells, set.DataType(), CsvColumns::IgnoreColumn);
    result.readable = checkHeader(header, columns, set.DataType(), onProblem);
    CsvRecord row;
    QString problem;
    // A failed header check leaves `readable` false, and the condition then stops before next() is
    // called.
    while (result.readable && reader.next(row)) {
        if (columns.StoreRow(row, set, 0, problem)) {
            ++result.rowsUsed;
            onRow(row.line);
        } else {
            ++result.rowsSkipped;
            onProblem({row.line, problem});
        }
    }
    // next() gives false at the end of the file as well as on a failure; the message alone tells
    // the two apart.
    result.stopped = !reader.failure().message.isEmpty();
    if (result.stopped)
        onProblem(reader.failure());
    return result;
}
