/*
 * Moves a whole data set between memory and a CSV file. QueryData streams rows through CsvColumns
 * into the set; UpdateData formats the complete set as one text and hands it to writeCsvFile.
 * RegetData and UpdateData use the path that Connect stored, so they fail until a non-empty one is
 * bound. Reads and writes start with an emptied problem list.
 */
#include "csvdataagent.h"

#include "csvcolumns.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdataset.h"

namespace {

QStringList fieldNames(MDataType &type)
{
    QStringList names;
    for (int i = 0; i < type.FieldNum(); ++i) {
        // A null field keeps its place as an empty name, because csvText writes a cell for each
        // field index and the header must have as many.
        const MDataFieldType *field = type.FieldAt(i);
        names.append(field ? field->name : QString());
    }
    return names;
}

QString csvText(MDataSet &set)
{
    const int fieldNum = set.DataType().FieldNum();
    QString text = formatCsvRecord(fieldNames(set.DataType()));
    for (int r = 0; r < set.DataNum(); ++r) {
        if (!set.DataAt(r))
            continue;
        QStringList cells;
        for (int f = 0; f < fieldNum; ++f)
            cells.append(set.GetFieldValueByIndex(f, r).value.toString());
        text += formatCsvRecord(cells);
    }
    return text;
}

} // namespace

bool CsvDataAgent::Connect(const QString &sPath)
{
    sourceName = sPath;
    return !sPath.isEmpty();
}

bool CsvDataAgent::DisConnect(const QString &sPath)
{
    const bool bound = !sourceName.isEmpty() && (sPath.isEmpty() || sPath == sourceName);
    if (bound)
        sourceName.clear();
    return bound;
}

bool CsvDataAgent::fail(const QString &message)
{
    problems.append({0, message});
    return false;
}

bool CsvDataAgent::QueryData(const QString &sPath, MDataSet &set)
{
    problems.clear();
    CsvReader reader(sPath);
    CsvRecord header;
    if (!reader.readHeader(header))
        return fail(reader.failure().message);

    set.Clear();
    const CsvColumns columns(header.cells, set.DataType(), CsvColumns::AddStringField);
    int nObjIndex = 0;
    CsvRecord row;
    QString problem;
    while (reader.next(row)) {
        // The index moves on only after a stored row, so a skipped one leaves no gap.
        if (columns.StoreRow(row, set, nObjIndex, problem))
            ++nObjIndex;
        else
            problems.append({row.line, problem});
    }
    // The loop also ends when reading fails; only this message tells that from the end of the
    // file.
    if (!reader.failure().message.isEmpty())
        problems.append(reader.failure());
    set.SetChanged(false);
    return problems.isEmpty();
}

bool CsvDataAgent::RegetData(MDataSet &set)
{
    if (sourceName.isEmpty()) {
        problems.clear();
        return fail(QStringLiteral("not connected to a file"));
    }
    return QueryData(sourceName, set);
}

bool CsvDataAgent::UpdateData(MDataSet &set)
{
    problems.clear();
    if (sourceName.isEmpty())
        return fail(QStringLiteral("not connected to a file"));
    QString error;
    return writeCsvFile(sourceName, csvText(set), error) || fail(error);
}

const QVector<CsvProblem> &CsvDataAgent::Problems() const
{
    return problems;
}
