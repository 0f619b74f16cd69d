/*
 * Shows the stored events as rows, newest first, while the journal gives them by rising sequence
 * number, so what is read is reversed before it is inserted. Two marks drive the reading:
 * refresh() reads upwards from `newest` and adds rows on top, fetchMore() reads downwards from
 * `oldest` and adds rows at the bottom. Both marks are set from the last sequence number at
 * construction, so the two ranges do not overlap. `reading` keeps either from starting inside a
 * row insertion, and `failed` holds back fetchMore() until a refresh() succeeds.
 */
#include "alarms/malarmjournalmodel.h"

#include "alarms/malarmevent.h"
#include "alarms/malarmjournal.h"

#include <QDateTime>
#include <QLocale>
#include <QVector>
#include <algorithm>

namespace kelvora::alarms {

class AlarmJournalModelPrivate
{
public:
    // Whether `index` is a cell of `model`'s rows; unlike checkIndex(), silent about one that
    // is not.
    bool isCell(const QAbstractItemModel *model, const QModelIndex &index) const
    {
        return index.isValid() && index.model() == model && index.row() < rows.size() &&
               index.column() < MAlarmJournalModel::ColumnCount;
    }
    explicit AlarmJournalModelPrivate(MAlarmJournal *journal) : journal(journal) {}

    QVariant display(const MAlarmEvent &event, int column) const;

    MAlarmJournal *journal;
    QVector<MAlarmEvent> rows; // newest first
    qint64 newest = 0;         // the highest sequence number read or known when started
    qint64 oldest = 1;         // the lowest sequence number a page has covered
    int pageSize = MAlarmJournalModel::defaultPageSize;
    bool failed = false;
    bool reading = false; // a read and its insertion are under way: no other starts
    QString error;
};

QVariant AlarmJournalModelPrivate::display(const MAlarmEvent &event, int column) const
{
    switch (column) {
    case MAlarmJournalModel::TimeColumn:
        return QDateTime::fromMSecsSinceEpoch(event.time())
            .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    case MAlarmJournalModel::AlarmColumn:
        return event.alarm();
    case MAlarmJournalModel::OldStateColumn:
        return MAlarmEvent::stateName(event.oldState());
    case MAlarmJournalModel::NewStateColumn:
        return MAlarmEvent::stateName(event.newState());
    case MAlarmJournalModel::ValueColumn: {
        const QVariant v = event.value();
        bool number = false;
        // Whatever converts to a number gets at most 10 significant digits and a decimal point in
        // every locale, so 1234.5 reads "1234.5"; other values keep their own text.
        const double x = v.toDouble(&number);
        return !v.isValid() ? QString()
                            : (number ? QLocale::c().toString(x, 'g', 10) : v.toString());
    }
    case MAlarmJournalModel::ActionColumn:
        return event.action();
    case MAlarmJournalModel::UserColumn:
        return event.user();
    case MAlarmJournalModel::CommentColumn:
        return event.comment();
    case MAlarmJournalModel::StationColumn:
        return event.station();
    case MAlarmJournalModel::SequenceColumn:
        // Stays a number, so that a proxy sorting by this column puts 9 before 10.
        return event.sequence();
    default:
        return {};
    }
}

} // namespace kelvora::alarms

using kelvora::alarms::AlarmJournalModelPrivate;

MAlarmJournalModel::MAlarmJournalModel(MAlarmJournal *journal, QObject *parent)
    : QAbstractTableModel(parent), d(std::make_unique<AlarmJournalModelPrivate>(journal))
{
    if (!journal)
        return;
    const qint64 last = journal->lastSequence();
    if (last < 0) {
        d->failed = true;
        d->error = journal->errorString();
        return;
    }
    // With a last number of 1200, `newest` is 1200 and `oldest` 1201: refresh() starts at 1201,
    // and the first fetchMore() ends at 1200. An empty journal gives 0 and 1, which leaves nothing
    // to fetch.
    d->newest = last;
    d->oldest = last + 1;
    // The events the signal carries are not used: refresh() reads on from `newest`, so that events
    // this station stored in between come in too, in their places.
    connect(journal, &MAlarmJournal::eventsArrived, this, [this]() { refresh(); });
}

MAlarmJournalModel::~MAlarmJournalModel() = default;

int MAlarmJournalModel::pageSize() const
{
    return d->pageSize;
}

void MAlarmJournalModel::setPageSize(int events)
{
    // The bounds are those read() accepts as its limit. refresh() reads in pages of this size as
    // well.
    d->pageSize = qBound(1, events, MAlarmJournal::maxReadRows);
}

bool MAlarmJournalModel::refresh()
{
    // A call during an insertion reads nothing and still gives true; `newest` has not passed the
    // waiting events, so a later refresh() finds them.
    if (!d->journal || d->reading)
        return true;
    QVector<MAlarmEvent> newer;
    for (;;) {
        bool ok = false;
        // The pages collected so far are still in rising order, so the last event gives the place
        // to read on from.
        const qint64 from = (newer.isEmpty() ? d->newest : newer.constLast().sequence()) + 1;
        const QVector<MAlarmEvent> page = d->journal->read(from, d->pageSize, &ok);
        // The pages read before the failure are dropped and `newest` stays, so the next refresh()
        // starts from the same place and inserts no event twice.
        if (!ok) {
            d->failed = true;
            d->error = d->journal->errorString();
            return false;
        }
        newer += page;
        // A page that is not full is the last one. With pages of 500 and 1000 new events, a third,
        // empty read ends the loop.
        if (page.size() < d->pageSize)
            break;
    }
    // Cleared even when nothing new was found, which lets fetchMore() go on after an earlier
    // failure.
    d->failed = false;
    d->error.clear();
    if (newer.isEmpty())
        return true;
    std::reverse(newer.begin(), newer.end());
    d->reading = true;
    beginInsertRows(QModelIndex(), 0, int(newer.size()) - 1);
    d->rows = newer + d->rows;
    // Row 0 now holds the highest sequence number read. It is set before endInsertRows(), whose
    // signal may call back into the model.
    d->newest = d->rows.constFirst().sequence();
    endInsertRows();
    d->reading = false;
    return true;
}

QString MAlarmJournalModel::errorString() const
{
    return d->error;
}

int MAlarmJournalModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(d->rows.size());
}

int MAlarmJournalModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MAlarmJournalModel::data(const QModelIndex &index, int role) const
{
    if (!d->isCell(this, index))
        return {};
    const MAlarmEvent &event = d->rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return d->display(event, index.column());
    case Qt::EditRole:
        // Time and value are given raw here, for editors and sorting; the other columns give what
        // they display.
        if (index.column() == TimeColumn)
            return event.time();
        if (index.column() == ValueColumn)
            return event.value();
        return d->display(event, index.column());
    case SequenceRole:
        return event.sequence();
    case TimeRole:
        return event.time();
    case NewStateRole:
        return int(event.newState());
    case OldStateRole:
        return int(event.oldState());
    default:
        return {};
    }
}

QVariant MAlarmJournalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Indexed by the section, so the titles must keep the order of the Column enum.
    static const char *const titles[] = {"Time",   "Alarm", "From",    "To",      "Value",
                                         "Action", "User",  "Comment", "Station", "Sequence"};
    return QString::fromLatin1(titles[section]);
}

bool MAlarmJournalModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && d->journal && !d->failed && !d->reading && d->oldest > 1;
}

// The page of sequence numbers just below the oldest covered; a page holds fewer rows where
// numbers are missing. A view that asks for more while the rows are being inserted is told
// that there is nothing more until they are.
void MAlarmJournalModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    d->reading = true;
    const qint64 high = d->oldest - 1;
    // With `oldest` at 1201 and pages of 500, the calls cover 701 to 1200, 201 to 700 and 1 to
    // 200; `oldest` is then 1 and canFetchMore() turns false.
    const qint64 low = qMax<qint64>(1, high - d->pageSize + 1);
    bool ok = false;
    QVector<MAlarmEvent> page = d->journal->read(low, int(high - low + 1), &ok);
    if (!ok) {
        d->failed = true;
        d->error = d->journal->errorString();
        d->reading = false;
        return;
    }
    d->error.clear();
    // read() is bounded by a count, not by an upper number. Where numbers are missing it runs past
    // `high` into events already shown, which would appear twice if they were kept.
    page.erase(std::remove_if(page.begin(), page.end(),
                              [high](const MAlarmEvent &e) { return e.sequence() > high; }),
               page.end());
    if (!page.isEmpty()) {
        std::reverse(page.begin(), page.end());
        const int first = int(d->rows.size());
        beginInsertRows(QModelIndex(), first, first + int(page.size()) - 1);
        d->rows += page;
        d->oldest = low;
        endInsertRows();
    }
    // Moves down even when the page gave no rows; otherwise a gap wider than a page would be read
    // again and again.
    d->oldest = low;
    d->reading = false;
}

QHash<int, QByteArray> MAlarmJournalModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(SequenceRole, "sequence");
    names.insert(TimeRole, "time");
    names.insert(NewStateRole, "newState");
    names.insert(OldStateRole, "oldState");
    return names;
}
