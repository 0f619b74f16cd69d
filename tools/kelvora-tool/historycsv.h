#ifndef KELVORA_TOOL_HISTORYCSV_H
#define KELVORA_TOOL_HISTORYCSV_H

// The CSV files of kelvora-tool history: the samples import reads, the points export writes.

#include "csvtext.h"

#include <sql/mhistorysample.h>

#include <QByteArray>
#include <QString>

/// The most characters a line of a samples file may hold.
constexpr int sampleLineLimit = 1024;
/// The most characters a cell of a samples file may hold.
constexpr int sampleCellLimit = 64;

/// Reads the samples of a CSV file one at a time: the header row `time,value`, then per row a
/// time (a whole number of ms since 1970 UTC) and a finite decimal value, times rising from
/// row to row. Lines are at most sampleLineLimit characters and cells sampleCellLimit; every
/// sample read is Good. Memory does not grow with the file.
class SampleFile
{
public:
    /// A reader of the file at `path`, opened at once.
    explicit SampleFile(const QString &path);

    /// Reads the header row. False, with error() set, when the file cannot be read or its
    /// first row is not `time,value`.
    bool readHeader();
    /// The next sample. False at the end of the file, and for a row that is refused: then
    /// error() names the file, the line and the column.
    bool next(MHistorySample &sample);
    /// Why reading stopped, as "FILE:LINE: what is wrong"; empty at the end of a good file.
    QString error() const { return problem; }

private:
    bool fail(int line, const QString &message);
    bool readTime(const CsvRecord &record, qint64 &time);
    bool readValue(const CsvRecord &record, double &value);

    QString path;
    CsvReader reader;
    QString problem;
    bool started = false;
    qint64 previousTime = 0;
};

/// "TIME,VALUE\n" for `sample`, the value in the fewest digits that read back as the same
/// double.
QByteArray sampleLine(const MHistorySample &sample);

#endif
