#ifndef KELVORA_CSVROWS_H
#define KELVORA_CSVROWS_H

#include "csvtext.h"

#include <functional>

class MDataSet;

/// What a pass over the rows of a CSV file did.
struct CsvRowsResult
{
    /// The file was read, has a header row, and each header cell names a field.
    bool readable = false;
    /// Reading stopped before the end of the file (a record too long, a read error).
    bool stopped = false;
    /// Rows handed to the row callback, and malformed rows skipped.
    int rowsUsed = 0;
    int rowsSkipped = 0;
};

/// Puts each row of the CSV file at `path` in turn into record 0 of `set` and calls
/// `onRow` with the row's line number (from 1) after each. The file is read as a stream
/// (see CsvReader): memory does not grow with its size.
///
/// The header row names the fields: each cell is converted to the type of the field of
/// that name in the set's data type (see CsvColumns) and written into that field, so a
/// field without a column keeps the value record 0 had. The data type is not changed: a
/// header cell that names no field (misspelt, or a file that is not UTF-8 text with LF or
/// CRLF line ends) is reported on the header's line and no row is read. Malformed rows
/// (another number of cells than the header, a cell that does not convert, a broken quote)
/// leave record 0 alone; they are reported to `onProblem` with their line number and
/// skipped. A file that cannot be read or has no header row is reported on line 0 and gives
/// `readable` false; a record too long stops the reading and is reported on its line.
CsvRowsResult fillRecordFromCsvRows(MDataSet &set, const QString &path,
                                    const std::function<void(int line)> &onRow,
                                    const std::function<void(const CsvProblem &)> &onProblem);

#endif
