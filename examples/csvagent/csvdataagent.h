#ifndef KELVORA_CSVDATAAGENT_H
#define KELVORA_CSVDATAAGENT_H

#include "csvtext.h"

#include "dataaccess/mdataagent.h"

#include <QVector>

/// A data agent whose source is a CSV file: the header row names the fields, each further
/// row is one record, each cell is converted to its field's value type (see CsvColumns).
///
/// Connect binds the agent to a file that RegetData reads and UpdateData writes; QueryData
/// reads any file. The other operations keep the do-nothing defaults. Each read and write
/// lists what went wrong in Problems().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor" // as MDataAgent, see there
class CsvDataAgent : public MDataAgent
{
public:
    using MDataAgent::QueryData;

    /// Binds the agent to the file at `sPath` without opening it. False for an empty path.
    bool Connect(const QString &sPath) override;
    /// Unbinds the agent when `sPath` is empty or the bound file. False when it was not bound
    /// to that file.
    bool DisConnect(const QString &sPath) override;
    /// Replaces the records of `set` with the rows of the file at `sPath`; the file's name
    /// is the query. Header names that name no field of the set's data type become string
    /// fields; fields without a column stay at their default values. Malformed rows are
    /// skipped, the records of the good rows keep their order. The values are marked
    /// unchanged. The file is read as a stream (see CsvReader), so beside the records only
    /// one piece of it is held. False when the file cannot be read or has no header row (the
    /// set is then left alone), when a row was skipped, and when reading stopped part-way (a
    /// record too long, a read error; the records before it are kept).
    bool QueryData(const QString &sPath, MDataSet &set) override;
    /// QueryData of the bound file; false when the agent is not bound.
    bool RegetData(MDataSet &set) override;
    /// Writes `set` to the bound file: a header row of the field names, then one row per
    /// record (null records are left out), each value as its text, an invalid value as an
    /// empty cell. The file is replaced as replaceFileAtomically does: on failure (a full
    /// disk, a target that is not a regular file) the old file keeps its bytes. False when
    /// the agent is not bound or the file cannot be written.
    bool UpdateData(MDataSet &set) override;

    /// What the last QueryData, RegetData or UpdateData found wrong.
    const QVector<CsvProblem> &Problems() const;

private:
    bool fail(const QString &message);

    QVector<CsvProblem> problems;
};
#pragma GCC diagnostic pop

#endif
