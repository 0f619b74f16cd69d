/*
 * Lists the alarms of an engine that are not normal and pass the filters, kept sorted at all
 * times. The definitions are copied once at construction, and rows refer to them by the engine's
 * index. A status change, a filter change or refresh() leads to update(), which compares the
 * engine's status with the copy in the row and makes the smallest insertion, removal, move or
 * change. Sorting reorders the rows in one layout change instead. Acknowledging goes to the
 * engine, whose signals then bring the rows up to date.
 */
#include "alarms/malarmlistmodel.h"

#include "alarms/malarmdefinition.h"
#include "alarms/malarmengine.h"
#include "alarms/malarmstatus.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <algorithm>

namespace kelvora::alarms {

namespace {

// Counts an alarm whose condition has gone but which nobody acknowledged, as well as one still
// waiting with its condition present.
bool waitsForAcknowledgement(MAlarmEvent::State state)
{
    return state == MAlarmEvent::Unacknowledged || state == MAlarmEvent::ReturnedUnacknowledged;
}

} // namespace

// One shown alarm: its definition's index in the engine and the status the views were shown.
struct AlarmRow
{
    // An index into `definitions`, not a row number; it stays the same when rows move.
    int alarm;
    // A copy, so that update() can tell what changed, and so that the rows stay in order while the
    // engine's statuses move on ahead of them.
    MAlarmStatus status;
};

class AlarmListModelPrivate
{
public:
    // Whether `index` is a cell of `model`'s rows; unlike checkIndex(), silent about one that
    // is not.
    bool isCell(const QAbstractItemModel *model, const QModelIndex &index) const
    {
        return index.isValid() && index.model() == model && index.row() < rows.size() &&
               index.column() < MAlarmListModel::ColumnCount;
    }
    AlarmListModelPrivate(MAlarmListModel &q, MAlarmEngine *engine) : q(q), engine(engine) {}

    bool passes(int alarm, const MAlarmStatus &status) const;
    bool before(const AlarmRow &a, const AlarmRow &b) const;
    int compareColumn(const AlarmRow &a, const AlarmRow &b) const;
    int placeFor(const AlarmRow &row) const;
    int rowOf(int alarm) const;
    void update(int alarm);
    void updateAll();
    QVariant display(const AlarmRow &row, int column) const;
    QString valueText(const AlarmRow &row) const;

    MAlarmListModel &q;
    MAlarmEngine *engine;
    // Filled in the constructor only, so alarms the engine gains later are not listed.
    QVector<MAlarmDefinition> definitions; // by the engine's index
    // Sorted by before() between calls; placeFor() searches by halves and depends on it.
    QVector<AlarmRow> rows;
    // An empty filter list lets everything through; the three filters must all accept an alarm.
    QStringList areas;
    QList<int> priorities;
    QList<MAlarmEvent::State> states;
    QHash<QString, QString> units;
    // With -1 no column leads, and the order is by priority, time and name.
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    QString error;
};

bool AlarmListModelPrivate::passes(int alarm, const MAlarmStatus &status) const
{
    // Comes before the filters, so a normal alarm is not listed even when the state filter names
    // Normal.
    if (status.state() == MAlarmEvent::Normal)
        return false;
    const MAlarmDefinition &def = definitions.at(alarm);
    return (areas.isEmpty() || areas.contains(def.area())) &&
           (priorities.isEmpty() || priorities.contains(def.priority())) &&
           (states.isEmpty() || states.contains(status.state()));
}

// -1, 0 or 1 as `a` comes before, with or after `b` in the sort column's order, ascending.
int AlarmListModelPrivate::compareColumn(const AlarmRow &a, const AlarmRow &b) const
{
    const MAlarmDefinition &da = definitions.at(a.alarm);
    const MAlarmDefinition &db = definitions.at(b.alarm);
    // Needs only `<`, so one helper serves numbers and strings, and equal values give 0.
    const auto order = [](const auto &x, const auto &y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (sortColumn) {
    case MAlarmListModel::TimeColumn:
        return order(a.status.changedAt(), b.status.changedAt());
    case MAlarmListModel::PriorityColumn:
        return order(da.priority(), db.priority());
    case MAlarmListModel::AlarmColumn:
        return order(da.name(), db.name());
    case MAlarmListModel::MessageColumn:
        return order(da.message(), db.message());
    case MAlarmListModel::ValueColumn: {
        bool aNumber = false;
        bool bNumber = false;
        const double x = a.status.value().toDouble(&aNumber);
        const double y = b.status.value().toDouble(&bNumber);
        // Numbers come before texts in ascending order, and the two kinds are never compared with
        // each other. Without this split, 5, 10 and "open" would have no consistent order. An
        // alarm with no value counts as an empty text.
        if (aNumber != bNumber)
            return aNumber ? -1 : 1;
        return aNumber ? order(x, y)
                       : order(a.status.value().toString(), b.status.value().toString());
    }
    case MAlarmListModel::StateColumn:
        // Follows the numbers of the State enum, not the alphabet of the names shown.
        return order(int(a.status.state()), int(b.status.state()));
    case MAlarmListModel::AreaColumn:
        return order(da.area(), db.area());
    default:
        return 0;
    }
}

// The rows' order: the sort column's, then priority (highest first), then time (newest first),
// then name, so that two alarms never tie.
bool AlarmListModelPrivate::before(const AlarmRow &a, const AlarmRow &b) const
{
    const int byColumn = compareColumn(a, b);
    // Only the column's own order is reversed when descending. Sorted by area either way, two
    // alarms of one area still come with priority 1 above priority 2.
    if (byColumn != 0)
        return sortOrder == Qt::AscendingOrder ? byColumn < 0 : byColumn > 0;
    const MAlarmDefinition &da = definitions.at(a.alarm);
    const MAlarmDefinition &db = definitions.at(b.alarm);
    // The smaller number is the higher priority.
    if (da.priority() != db.priority())
        return da.priority() < db.priority();
    if (a.status.changedAt() != b.status.changedAt())
        return a.status.changedAt() > b.status.changedAt();
    return da.name() < db.name();
}

int AlarmListModelPrivate::placeFor(const AlarmRow &row) const
{
    // Gives the first row that does not come before `row`, or the row count when all do. The row
    // itself must not be in `rows`, or its old entry could break the order the search relies on.
    const auto at =
        std::lower_bound(rows.cbegin(), rows.cend(), row,
                         [this](const AlarmRow &a, const AlarmRow &b) { return before(a, b); });
    return int(at - rows.cbegin());
}

int AlarmListModelPrivate::rowOf(int alarm) const
{
    // A plain search, since the rows are not ordered by the engine's index.
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).alarm == alarm)
            return i;
    }
    return -1;
}

// Brings the row of `alarm` in line with the engine: inserted, removed, moved, changed, or
// left alone when nothing the views were shown changed.
void AlarmListModelPrivate::update(int alarm)
{
    // Read afresh from the engine, so several signals for one alarm lead to its latest status, and
    // the later ones find nothing to do.
    const MAlarmStatus status = engine->status(definitions.at(alarm).name());
    const bool shown = passes(alarm, status);
    const int from = rowOf(alarm);
    if (from < 0) {
        if (!shown)
            return;
        // The place is found before beginInsertRows(), which has to announce it while the rows are
        // still unchanged.
        const AlarmRow row{alarm, status};
        const int to = placeFor(row);
        q.beginInsertRows(QModelIndex(), to, to);
        rows.insert(to, row);
        q.endInsertRows();
        return;
    }
    if (!shown) {
        q.beginRemoveRows(QModelIndex(), from, from);
        rows.remove(from);
        q.endRemoveRows();
        return;
    }
    if (rows.at(from).status == status)
        return;
    // Taken out for the search only, because its new status may no longer fit its old place. No
    // signal is sent until it is back at `from`, so views do not see the row missing.
    AlarmRow row = rows.takeAt(from);
    row.status = status;
    const int to = placeFor(row);
    rows.insert(from, row);
    if (to != from) {
        // The place is counted without the row; Qt's destination is before the row that is
        // there now.
        q.beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
        rows.move(from, to);
        q.endMoveRows();
    }
    // Sent after the move, so the index names the new row. It spans all columns, as a new status
    // can change the time, value and state together.
    emit q.dataChanged(q.index(to, 0), q.index(to, MAlarmListModel::ColumnCount - 1));
}

void AlarmListModelPrivate::updateAll()
{
    // Walks the definitions, not the rows, so that alarms not shown yet can come in. Rows whose
    // status is the same send no signal, which keeps selections and scrolling in place.
    for (int i = 0; i < definitions.size(); ++i)
        update(i);
}

QString AlarmListModelPrivate::valueText(const AlarmRow &row) const
{
    const QVariant value = row.status.value();
    if (!value.isValid())
        return {};
    bool number = false;
    const double v = value.toDouble(&number);
    // A boolean converts to a double too, and is kept out so that it reads "true" rather than "1".
    // Numbers get six significant digits: 12.3456789 reads "12.3457".
    QString text = number && value.userType() != QMetaType::Bool ? QLocale::c().toString(v, 'g', 6)
                                                                 : value.toString();
    // Units belong to the definition's field, so alarms on the same field share one; a field
    // without a unit gives an empty string.
    const QString unit = units.value(definitions.at(row.alarm).field());
    return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
}

QVariant AlarmListModelPrivate::display(const AlarmRow &row, int column) const
{
    const MAlarmDefinition &def = definitions.at(row.alarm);
    switch (column) {
    case MAlarmListModel::TimeColumn:
        return QDateTime::fromMSecsSinceEpoch(row.status.changedAt())
            .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case MAlarmListModel::PriorityColumn:
        return def.priority();
    case MAlarmListModel::AlarmColumn:
        return def.name();
    case MAlarmListModel::MessageColumn:
        return def.message();
    case MAlarmListModel::ValueColumn:
        return valueText(row);
    case MAlarmListModel::StateColumn:
        return MAlarmEvent::stateName(row.status.state());
    case MAlarmListModel::AreaColumn:
        return def.area();
    default:
        return {};
    }
}

} // namespace kelvora::alarms

using kelvora::alarms::AlarmListModelPrivate;
using kelvora::alarms::AlarmRow;

MAlarmListModel::MAlarmListModel(MAlarmEngine *engine, QObject *parent)
    : QAbstractTableModel(parent), d(std::make_unique<AlarmListModelPrivate>(*this, engine))
{
    // Without an engine there are no definitions and no rows, and the other methods work on an
    // empty table.
    if (!engine)
        return;
    // Must come before the connection and updateAll(), which look the definitions up by index. The
    // loop keeps the engine's order, so position i here is the engine's index i.
    for (int i = 0; i < engine->alarmCount(); ++i)
        d->definitions.append(engine->definition(i));
    connect(engine, &MAlarmEngine::statusChanged, this, [this](const QString &alarm) {
        const int index = d->engine->indexOf(alarm);
        // Ignores an alarm the engine does not know by that name or that was not among the copied
        // definitions, for which there is no entry to read.
        if (index >= 0 && index < d->definitions.size())
            d->update(index);
    });
    d->updateAll();
}

MAlarmListModel::~MAlarmListModel() = default;

MAlarmEngine *MAlarmListModel::engine() const
{
    return d->engine;
}

void MAlarmListModel::setAreaFilter(const QStringList &areas)
{
    d->areas = areas;
    // Rows that no longer pass are removed and others inserted one by one; those that stay keep
    // their persistent indexes.
    d->updateAll();
}

QStringList MAlarmListModel::areaFilter() const
{
    return d->areas;
}

void MAlarmListModel::setPriorityFilter(const QList<int> &priorities)
{
    d->priorities = priorities;
    d->updateAll();
}

QList<int> MAlarmListModel::priorityFilter() const
{
    return d->priorities;
}

void MAlarmListModel::setStateFilter(const QList<MAlarmEvent::State> &states)
{
    d->states = states;
    d->updateAll();
}

QList<MAlarmEvent::State> MAlarmListModel::stateFilter() const
{
    return d->states;
}

void MAlarmListModel::setFieldUnit(const QString &field, const QString &unit)
{
    // An unknown field has an empty unit, so setting an empty one for it changes nothing. Passing
    // an empty unit for a field that has one takes it off the display.
    if (d->units.value(field) == unit)
        return;
    d->units.insert(field, unit);
    // Only the value cells change. The unit plays no part in compareColumn(), so no row has to
    // move.
    for (int i = 0; i < d->rows.size(); ++i) {
        if (d->definitions.at(d->rows.at(i).alarm).field() == field)
            emit dataChanged(index(i, ValueColumn), index(i, ValueColumn));
    }
}

void MAlarmListModel::refresh()
{
    // Reads every status again, for changes no statusChanged() told of.
    if (d->engine)
        d->updateAll();
}

QString MAlarmListModel::alarmAt(int row) const
{
    // A row outside the table gives a null string.
    return row >= 0 && row < d->rows.size() ? d->definitions.at(d->rows.at(row).alarm).name()
                                            : QString();
}

int MAlarmListModel::rowOf(const QString &alarm) const
{
    for (int i = 0; i < d->rows.size(); ++i) {
        if (d->definitions.at(d->rows.at(i).alarm).name() == alarm)
            return i;
    }
    return -1;
}

int MAlarmListModel::unacknowledgedCount() const
{
    // Counts the shown rows, so alarms held back by a filter are not in it.
    return int(std::count_if(d->rows.cbegin(), d->rows.cend(), [](const AlarmRow &r) {
        return kelvora::alarms::waitsForAcknowledgement(r.status.state());
    }));
}

int MAlarmListModel::countOfPriority(int priority) const
{
    return int(std::count_if(d->rows.cbegin(), d->rows.cend(), [&](const AlarmRow &r) {
        return d->definitions.at(r.alarm).priority() == priority;
    }));
}

bool MAlarmListModel::acknowledge(const QModelIndex &index, qint64 timeMs, const QString &user,
                                  const QString &comment)
{
    return acknowledge(QModelIndexList{index}, timeMs, user, comment);
}

bool MAlarmListModel::acknowledge(const QModelIndexList &indexes, qint64 timeMs,
                                  const QString &user, const QString &comment)
{
    QStringList alarms;
    for (const QModelIndex &i : indexes) {
        // One index that is not a cell of this model refuses the whole call before the engine is
        // asked, so nothing is acknowledged in part here. With no engine there are no cells, so
        // the engine is not null further down.
        if (!d->isCell(this, i)) {
            d->error = QStringLiteral("no row of the alarm list");
            return false;
        }
        const QString name = alarmAt(i.row());
        // A selected row usually gives one index per column; its alarm must go to the engine once
        // only.
        if (!alarms.contains(name))
            alarms.append(name);
    }
    if (alarms.isEmpty()) {
        d->error = QStringLiteral("no alarm to acknowledge");
        return false;
    }
    // The rows change as the engine reports; the names were taken before.
    const bool ok = alarms.size() == 1
                        ? d->engine->acknowledge(alarms.constFirst(), timeMs, user, comment)
                        : d->engine->acknowledge(alarms, timeMs, user, comment);
    // A success clears the message of an earlier failure.
    d->error = ok ? QString() : d->engine->errorString();
    return ok;
}

QString MAlarmListModel::errorString() const
{
    return d->error;
}

int MAlarmListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(d->rows.size());
}

int MAlarmListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MAlarmListModel::data(const QModelIndex &index, int role) const
{
    if (!d->isCell(this, index))
        return {};
    const AlarmRow &row = d->rows.at(index.row());
    const MAlarmDefinition &def = d->definitions.at(row.alarm);
    switch (role) {
    case Qt::DisplayRole:
        return d->display(row, index.column());
    case Qt::EditRole:
        // Raw milliseconds and the unformatted value, without the unit or the rounding of the
        // display.
        if (index.column() == TimeColumn)
            return row.status.changedAt();
        if (index.column() == ValueColumn)
            return row.status.value();
        return d->display(row, index.column());
    // The message serves as the tool tip of every column, so it can be read where its own column
    // is too narrow.
    case Qt::ToolTipRole:
        return def.message();
    case UnacknowledgedRole:
        return kelvora::alarms::waitsForAcknowledgement(row.status.state());
    case PriorityRole:
        return def.priority();
    case StateRole:
        return int(row.status.state());
    case AlarmNameRole:
        return def.name();
    case TimeRole:
        return row.status.changedAt();
    case ActiveRole:
        // Taken from the process state rather than the state shown, so a row can tell whether the
        // condition is present whatever its state column says.
        return row.status.processState() == MAlarmEvent::Unacknowledged ||
               row.status.processState() == MAlarmEvent::Acknowledged;
    default:
        return {};
    }
}

QVariant MAlarmListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Indexed by the section, so the titles must keep the order of the columns.
    static const char *const titles[] = {"Time",  "Priority", "Alarm", "Message",
                                         "Value", "State",    "Area"};
    return QString::fromLatin1(titles[section]);
}

void MAlarmListModel::sort(int column, Qt::SortOrder order)
{
    // A column outside the table, such as the -1 views pass for no sorting, brings back the
    // default order.
    const int sortColumn = column >= 0 && column < ColumnCount ? column : -1;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Asked for after layoutAboutToBeChanged(), because views and proxies may create persistent
    // indexes in answer to that signal.
    const QModelIndexList before = persistentIndexList();
    QVector<int> alarms;
    // The alarm is noted for each index before the rows move, as the row numbers mean nothing
    // afterwards.
    for (const QModelIndex &i : before)
        alarms.append(d->rows.at(i.row()).alarm);
    // Set before the sort, since before() reads both; update() uses them later to place rows in
    // the same order.
    d->sortColumn = sortColumn;
    d->sortOrder = sortColumn < 0 ? Qt::AscendingOrder : order;
    std::stable_sort(d->rows.begin(), d->rows.end(),
                     [this](const AlarmRow &a, const AlarmRow &b) { return d->before(a, b); });
    QModelIndexList after;
    // Each index follows its alarm to the new row and keeps its column, so a selected alarm stays
    // selected after sorting. No row is added or dropped, so rowOf() finds each one.
    for (int i = 0; i < before.size(); ++i)
        after.append(index(d->rowOf(alarms.at(i)), before.at(i).column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QHash<int, QByteArray> MAlarmListModel::roleNames() const
{
    // Starts from Qt's names, so that "display" and the other standard roles still work in QML
    // delegates.
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(UnacknowledgedRole, "unacknowledged");
    names.insert(PriorityRole, "priority");
    names.insert(StateRole, "state");
    names.insert(AlarmNameRole, "alarm");
    names.insert(TimeRole, "time");
    names.insert(ActiveRole, "active");
    return names;
}
