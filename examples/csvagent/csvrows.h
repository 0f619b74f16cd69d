#ifndef KELVORA_CSVROWS_H
#define KELVORA_CSVROWS_H

#include "csvtext.h"

#include <functional>

class MDataSet;

/// What a pass over the rows of a CSV file did.
struct CsvRowsResult
{
    /// The file was read and has a header row.
    bool readable = false;
    /// Rows handed to the row callback, and malformed rows skipped.
    int rowsUsed = 0;
    int rowsSkipped = 0;
};

/// Puts each row of the CSV file at `path` in turn into record 0 of `set` and calls
/// `onRow` with the row's line number (from 1) after each.
///
/// The header row names the fields: each cell is converted to the type of the field of
/// that name in the set's data type (see CsvColumns) and written into that field, so a
/// field without a column keeps the value record 0 had. The data type is not changed: a
/// column that names no field is ignored and reported once, on the header's line.
/// Malformed rows (another number of cells than the header, a cell that does not convert,
/// a broken quote) leave record 0 alone; they are reported to `onProblem` with their line
/// number and skipped. A file that cannot be read or has no header row is reported on
/// line 0 and gives `readable` false.
CsvRowsResult fillRecordFromCsvRows(MDataSet &set, const QString &path,
                                    const std::function<void(int line)> &onRow,
                                    const std::function<void(const CsvProblem &)> &onProblem);

#endif
