#ifndef KELVORA_ALARMS_MALARMLISTMODEL_H
#define KELVORA_ALARMS_MALARMLISTMODEL_H

#include "kelvora_alarms_export.h"

#include "alarms/malarmevent.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <memory>

class MAlarmEngine;

namespace kelvora::alarms {
class AlarmListModelPrivate;
}

/// The alarm list: a table of the alarms of an engine that are not `normal`, one row an alarm.
///
/// Columns: the time of the alarm's last change, its priority (1 highest), its name, message and
/// last value, its state as the tool names it ("unacknowledged", "shelved"...), and its area.
/// The rows are sorted by priority, highest first, then by time, newest first; sort() orders
/// them by another column (ties by priority, then time, then name), and keeps that order as
/// alarms change.
///
/// The model follows the engine's statusChanged() signal: an alarm that leaves `normal` is
/// inserted at its place, one that returns to it is removed, one that changes otherwise is
/// moved to its new place (a row move) and its cells reported changed. refresh() compares
/// every alarm with what the views were shown, for an engine that was changed before the model
/// was connected, such as by MAlarmEngine::restore().
///
/// Filters narrow the rows to some areas, priorities and states; an empty filter lets every
/// value through. `normal` alarms are never shown.
///
/// Acknowledgement goes through the model: acknowledge() hands the rows' alarms to the engine
/// with the operator's time, user and comment; the rows then change as the engine reports.
///
/// The engine is not owned; it must outlive the model.
class KELVORA_ALARMS_EXPORT MAlarmListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    /// The columns, left to right.
    enum Column
    {
        TimeColumn,     ///< The time of the last change: a date and time, local.
        PriorityColumn, ///< The priority, 1 highest to 4.
        AlarmColumn,    ///< The alarm's name.
        MessageColumn,  ///< The alarm's message.
        ValueColumn,    ///< The last value seen, with the unit of its field (setFieldUnit()).
        StateColumn,    ///< The state, named as MAlarmEvent::stateName() names it.
        AreaColumn,     ///< The alarm's area.
        ColumnCount     ///< The number of columns.
    };
    Q_ENUM(Column)

    /// The model's own item data roles, the same for every cell of a row.
    enum Role
    {
        /// bool: the alarm waits for an acknowledgement (unacknowledged or
        /// returned-unacknowledged); a view blinks such rows.
        UnacknowledgedRole = Qt::UserRole + 1,
        /// int: the alarm's priority, 1 highest to 4.
        PriorityRole,
        /// int: the alarm's state, an MAlarmEvent::State.
        StateRole,
        /// QString: the alarm's name.
        AlarmNameRole,
        /// qint64: the time of the alarm's last change, ms since 1970 UTC.
        TimeRole,
        /// bool: the alarm's condition holds (unacknowledged or acknowledged underneath
        /// whatever state takes precedence).
        ActiveRole
    };
    Q_ENUM(Role)

    /// A list of the alarms of `engine` (not owned, must outlive the model; null shows an
    /// empty list).
    explicit MAlarmListModel(MAlarmEngine *engine, QObject *parent = nullptr);
    ~MAlarmListModel() override;

    /// The engine shown; null for none.
    MAlarmEngine *engine() const;

    /// Shows only the alarms of these areas; empty for all.
    void setAreaFilter(const QStringList &areas);
    /// The areas shown; empty for all.
    QStringList areaFilter() const;
    /// Shows only the alarms of these priorities; empty for all.
    void setPriorityFilter(const QList<int> &priorities);
    /// The priorities shown; empty for all.
    QList<int> priorityFilter() const;
    /// Shows only the alarms in these states (`normal` among them is ignored); empty for every
    /// state but `normal`.
    void setStateFilter(const QList<MAlarmEvent::State> &states);
    /// The states shown; empty for every state but `normal`.
    QList<MAlarmEvent::State> stateFilter() const;

    /// Shows values of `field` with `unit` after them ("93 %"); an empty unit shows the value
    /// alone.
    void setFieldUnit(const QString &field, const QString &unit);

    /// Compares each alarm with what the views were shown and reports the differences as
    /// statusChanged() would.
    void refresh();

    /// The name of the alarm on `row`; empty for a row of none.
    QString alarmAt(int row) const;
    /// The row of `alarm`; -1 when it is not shown.
    int rowOf(const QString &alarm) const;
    /// The number of rows waiting for an acknowledgement.
    int unacknowledgedCount() const;
    /// The number of shown alarms of `priority`.
    int countOfPriority(int priority) const;

    /// Acknowledges the alarm of the row of `index` at `timeMs` (ms since 1970 UTC) through
    /// the engine; false, with errorString() saying why, for an index of no row of this model
    /// or when the engine refuses (the alarm is not waiting for an acknowledgement, the time is
    /// before the engine's).
    bool acknowledge(const QModelIndex &index, qint64 timeMs, const QString &user = {},
                     const QString &comment = {});
    /// Acknowledges the alarms of the rows of `indexes` (each row once, whatever its column)
    /// together, as MAlarmEngine::acknowledge() of a list does.
    bool acknowledge(const QModelIndexList &indexes, qint64 timeMs, const QString &user = {},
                     const QString &comment = {});
    /// Why the last acknowledge() failed.
    QString errorString() const;

    /// The number of rows shown; 0 under a valid parent.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    /// ColumnCount; 0 under a valid parent.
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    /// The cell's text for the display role (the priority as a number for the edit role, the
    /// time as ms), the full message as tool tip, and the model's own roles; invalid for an
    /// index of another model or outside the table.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /// The column's title for the display role.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    /// Orders the rows by `column`, as a layout change; any other column gives the default
    /// order back.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    /// "unacknowledged", "priority", "state", "alarm", "time" and "active" for the model's
    /// own roles, beside Qt's.
    QHash<int, QByteArray> roleNames() const override;

private:
    friend class kelvora::alarms::AlarmListModelPrivate;
    std::unique_ptr<kelvora::alarms::AlarmListModelPrivate> d;
};

#endif
