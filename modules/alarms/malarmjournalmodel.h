#ifndef KELVORA_ALARMS_MALARMJOURNALMODEL_H
#define KELVORA_ALARMS_MALARMJOURNALMODEL_H

#include "kelvora_alarms_export.h"

#include <QAbstractTableModel>
#include <memory>

class MAlarmJournal;

namespace kelvora::alarms {
class AlarmJournalModelPrivate;
}

/// The journal's stored events as a table, newest first, read a page at a time.
///
/// Columns: the event's time (local), the alarm, the state it left and the one it entered (as
/// MAlarmEvent::stateName() names them), the value that caused it, the operator's action
/// ("ack", "shelve"...), user and comment, the station, and the sequence number.
///
/// The model starts empty and reads the journal as views ask for more rows (canFetchMore(),
/// fetchMore()): each fetchMore() appends the next pageSize() older events below the rows
/// it has, so that a year of events is never read at once, and no more is read than has been
/// scrolled to. refresh() puts the events stored since the newest row on top; the model calls
/// it itself when the journal reports other stations' events (MAlarmJournal::eventsArrived()).
/// A failed read leaves the rows as they are, stops the fetching until the next refresh(),
/// and errorString() says why. While rows are being inserted, canFetchMore() is false, so
/// that a view reacting to the insertion does not read the journal again within it.
///
/// The journal is not owned; it must outlive the model.
class KELVORA_ALARMS_EXPORT MAlarmJournalModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    /// The columns, left to right.
    enum Column
    {
        TimeColumn,     ///< The event's time: a date and time, local.
        AlarmColumn,    ///< The alarm's name.
        OldStateColumn, ///< The state the alarm left.
        NewStateColumn, ///< The state the alarm entered.
        ValueColumn,    ///< The value that caused the change; empty for none.
        ActionColumn,   ///< The operator's action; empty for a change by the process or a timer.
        UserColumn,     ///< The operator's user name.
        CommentColumn,  ///< The operator's comment.
        StationColumn,  ///< The station that stored the event.
        SequenceColumn, ///< The event's sequence number in the journal.
        ColumnCount     ///< The number of columns.
    };
    Q_ENUM(Column)

    /// The model's own item data roles, the same for every cell of a row.
    enum Role
    {
        /// qint64: the event's sequence number.
        SequenceRole = Qt::UserRole + 1,
        /// qint64: the event's time, ms since 1970 UTC.
        TimeRole,
        /// int: the state entered, an MAlarmEvent::State.
        NewStateRole,
        /// int: the state left, an MAlarmEvent::State.
        OldStateRole
    };
    Q_ENUM(Role)

    /// The default number of events a fetchMore() reads.
    static constexpr int defaultPageSize = 500;

    /// A model of the events of `journal` (not owned; null shows an empty table) stored up to
    /// now; none is read before the first fetchMore().
    explicit MAlarmJournalModel(MAlarmJournal *journal, QObject *parent = nullptr);
    ~MAlarmJournalModel() override;

    /// The number of events a fetchMore() reads.
    int pageSize() const;
    /// Sets the number of events a fetchMore() reads, from 1 to MAlarmJournal::maxReadRows
    /// (values beyond are clamped).
    void setPageSize(int events);

    /// Puts the events stored after the newest row on top, as row insertions; false, with
    /// errorString(), when the read fails.
    bool refresh();
    /// Why the last read failed; empty after one that succeeded.
    QString errorString() const;

    /// The number of rows read so far; 0 under a valid parent.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    /// ColumnCount; 0 under a valid parent.
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    /// The cell's text for the display role (the time as ms and the value as stored for the
    /// edit role), and the model's own roles; invalid for an index of another model or outside
    /// the table.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /// The column's title for the display role.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    /// True while older events than the last row are stored and the last read did not fail;
    /// false under a valid parent.
    bool canFetchMore(const QModelIndex &parent) const override;
    /// Reads the next page of older events below the rows.
    void fetchMore(const QModelIndex &parent) override;
    /// "sequence", "time", "newState" and "oldState" for the model's own roles, beside Qt's.
    QHash<int, QByteArray> roleNames() const override;

private:
    friend class kelvora::alarms::AlarmJournalModelPrivate;
    std::unique_ptr<kelvora::alarms::AlarmJournalModelPrivate> d;
};

#endif
