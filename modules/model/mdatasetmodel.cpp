#include "mdatasetmodel.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdataset.h"
#include "decision/mcolordecision.h"
#include "decision/mcolordecisionitem.h"

#include "internal/qtcompat_p.h"

#include <algorithm>

namespace {

// QVariant can find values of different types equal, such as int 1 and double 1.0; here a change
// of type alone counts as a change.
bool differs(const QVariant &a, const QVariant &b)
{
    return a.userType() != b.userType() || a != b;
}

// Element by element: QVector's own comparison hands the empty vector's null data to memcmp.
bool sameRecords(const QVector<MDataObject *> &a, const QVector<MDataObject *> &b)
{
    return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin());
}

// How often each record occurs in `records`.
QHash<MDataObject *, int> occurrences(const QVector<MDataObject *> &records)
{
    QHash<MDataObject *, int> counts;
    counts.reserve(int(records.size()));
    for (MDataObject *r : records)
        ++counts[r];
    return counts;
}

// The records of `records` that `counts` still holds, in their order, each taken once per
// count.
QVector<MDataObject *> takeKept(const QVector<MDataObject *> &records,
                                QHash<MDataObject *, int> counts)
{
    // `counts` is a copy, used up as records are taken: if it holds A once, the list A, B, A
    // yields only the first A.
    QVector<MDataObject *> kept;
    for (MDataObject *r : records) {
        auto it = counts.find(r);
        if (it != counts.end() && it.value() > 0) {
            --it.value();
            kept.append(r);
        }
    }
    return kept;
}

// Calls `each(first, last)` for each range of consecutive rows of the sorted list `rows`, the
// last range first, so that removing them one after the other keeps the rows still to remove
// in place.
template <typename Each> void eachRangeBackwards(const QVector<int> &rows, Each each)
{
    // Rows 1, 2, 5 give each(5, 5), then each(1, 2).
    int i = int(rows.size()) - 1;
    while (i >= 0) {
        int first = i;
        while (first > 0 && rows.at(first - 1) == rows.at(first) - 1)
            --first;
        each(rows.at(first), rows.at(i));
        i = first - 1;
    }
}

} // namespace

namespace kelvora::model {

// A field of the data type as the views were shown it.
struct Field
{
    const MDataFieldType *type;
    QString name;
    QString alias;
    int valueTypeId;
    QVector<QString> enumList;
};

// A color decision attached to a column.
struct Coloring
{
    MColorDecision *decision = nullptr;
    MDataSetModel::ColorTarget target = MDataSetModel::Background;
    // Pairs of (field index in the decision's record, column of this model).
    QVector<QPair<int, int>> inputs;
};

class DataSetModelPrivate
{
public:
    DataSetModelPrivate(MDataSetModel *owner, MDataSet *shown) : q(owner), set(shown) {}

    bool inTable(const QModelIndex &index) const;
    bool storeValue(int at, int column, const QVariant &value);
    QVector<Field> currentFields() const;
    QVector<MDataObject *> currentRecords() const;
    QVariant cellValue(int row, int column) const;
    QVariant liveValue(MDataObject *record, int column) const;
    void takeSnapshot();
    void snapshotRow(int row);
    void bindColorings();
    void bindColoring(Coloring &coloring) const;
    const Coloring *coloringOf(int column) const;
    void evaluate(const Coloring &coloring, int row) const;
    QVariant colorData(const QModelIndex &index, int role) const;
    void removeGoneRows(const QVector<MDataObject *> &current);
    void reorderKeptRows(const QVector<MDataObject *> &current);
    void insertNewRows(const QVector<MDataObject *> &current);
    void reportChangedCells();
    void reportChangedAliases(const QVector<Field> &now);
    void reportCells(int row, QVector<bool> &changed);
    bool colorInputChanged(const Coloring &coloring, const QVector<bool> &changed) const;

    MDataSetModel *const q;
    MDataSet *set;
    QVector<Field> fields;
    QVector<MDataObject *> records; // the records the views were shown, by row
    QVector<QVariant> values;       // what they were shown, row after row
    QHash<int, Coloring> colorings; // by column
};

// Whether `index` is a cell of this model; unlike checkIndex(), silent about one that is not.
bool DataSetModelPrivate::inTable(const QModelIndex &index) const
{
    return index.isValid() && index.model() == q && index.row() < records.size() &&
           index.column() < fields.size();
}

// Stores `value` in field `column` of the set's record `at` and says whether the set found it
// different from the stored value. The set decides what is equal; a value it finds equal
// (an int 14 for a double 14, say) leaves the record as it was, change flag included, so
// that an earlier edit still reaches UpdateData.
bool DataSetModelPrivate::storeValue(int at, int column, const QVariant &value)
{
    const MDataFieldValue before = set->GetFieldValueByIndex(column, at);
    MDataFieldValue v(before); // the second value travels on; only the value is edited
    v.value = value;
    set->SetFieldValueByIndex(v, column, at);
    QVector<MDataFieldValue> &stored = set->DataAt(at)->GetFieldList();
    if (column >= stored.size() || stored.at(column).changed)
        return column < stored.size();
    stored[column] = before;
    return false;
}

QVector<Field> DataSetModelPrivate::currentFields() const
{
    QVector<Field> result;
    if (!set)
        return result;
    MDataType &type = set->DataType();
    result.reserve(type.FieldNum());
    for (int i = 0; i < type.FieldNum(); ++i) {
        const MDataFieldType *f = type.FieldAt(i);
        result.append(f ? Field{f, f->name, f->alias, f->valueTypeId, f->enumList}
                        : Field{nullptr, QString(), QString(), 0, {}});
    }
    return result;
}

QVector<MDataObject *> DataSetModelPrivate::currentRecords() const
{
    return set ? set->DataList() : QVector<MDataObject *>();
}

QVariant DataSetModelPrivate::cellValue(int row, int column) const
{
    return values.at(row * int(fields.size()) + column);
}

void DataSetModelPrivate::takeSnapshot()
{
    fields = currentFields();
    records = currentRecords();
    values.resize(records.size() * fields.size());
    for (int row = 0; row < records.size(); ++row)
        snapshotRow(row);
    bindColorings();
}

// A record's value as the set gives it: the field's default value where the record lacks one.
QVariant DataSetModelPrivate::liveValue(MDataObject *record, int column) const
{
    if (record && column < record->GetFieldList().size())
        return record->GetFieldList().at(column).value;
    const MDataFieldType *f = fields.at(column).type;
    return f ? QVariant(f->defaultValue) : QVariant();
}

void DataSetModelPrivate::snapshotRow(int row)
{
    const int base = row * int(fields.size());
    for (int column = 0; column < fields.size(); ++column)
        values[base + column] = liveValue(records.at(row), column);
}

void DataSetModelPrivate::bindColorings()
{
    for (auto it = colorings.begin(); it != colorings.end(); ++it)
        bindColoring(it.value());
}

void DataSetModelPrivate::bindColoring(Coloring &coloring) const
{
    coloring.inputs.clear();
    MDataType &tested = coloring.decision->GetData()->DataType();
    for (int i = 0; i < tested.FieldNum(); ++i) {
        const MDataFieldType *f = tested.FieldAt(i);
        for (int c = 0; f && c < fields.size(); ++c) {
            if (fields.at(c).name == f->name)
                coloring.inputs.append({i, c});
        }
    }
}

const Coloring *DataSetModelPrivate::coloringOf(int column) const
{
    const auto it = colorings.constFind(column);
    return it == colorings.constEnd() ? nullptr : &it.value();
}

// Puts the row's values of the decision's fields into the decision's record.
void DataSetModelPrivate::evaluate(const Coloring &coloring, int row) const
{
    MDataSet *tested = coloring.decision->GetData();
    for (const QPair<int, int> &input : coloring.inputs) {
        MDataFieldValue v(cellValue(row, input.second));
        tested->SetFieldValueByIndex(v, input.first, 0);
    }
}

QVariant DataSetModelPrivate::colorData(const QModelIndex &index, int role) const
{
    const Coloring *c = coloringOf(index.column());
    if (!c)
        return role == MDataSetModel::FlashRole ? QVariant(false) : QVariant();
    const bool colorRole = role == Qt::BackgroundRole || role == Qt::ForegroundRole;
    if (colorRole &&
        role != (c->target == MDataSetModel::Background ? Qt::BackgroundRole : Qt::ForegroundRole))
        return {};
    evaluate(*c, index.row());
    if (colorRole) {
        const QColor color = c->decision->GetColor();
        return color.isValid() ? QVariant(color) : QVariant();
    }
    c->decision->GetRightItem();
    const bool flashing = c->decision->IsFlash();
    if (role == MDataSetModel::FlashRole)
        return flashing;
    auto *item = dynamic_cast<MColorDecisionItem *>(c->decision->GetFlashItem());
    return flashing && item ? QVariant(item->GetColor()) : QVariant();
}

void DataSetModelPrivate::removeGoneRows(const QVector<MDataObject *> &current)
{
    QHash<MDataObject *, int> counts = occurrences(current);
    QVector<int> gone;
    for (int row = 0; row < records.size(); ++row) {
        auto it = counts.find(records.at(row));
        if (it != counts.end() && it.value() > 0)
            --it.value();
        else
            gone.append(row);
    }
    const int width = int(fields.size());
    eachRangeBackwards(gone, [&](int first, int last) {
        q->beginRemoveRows(QModelIndex(), first, last);
        records.remove(first, last - first + 1);
        values.remove(first * width, (last - first + 1) * width);
        q->endRemoveRows();
    });
}

void DataSetModelPrivate::reorderKeptRows(const QVector<MDataObject *> &current)
{
    const QVector<MDataObject *> kept = takeKept(current, occurrences(records));
    if (sameRecords(kept, records))
        return;
    emit q->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Old rows by record, in their order, so that a record listed twice keeps its order.
    QHash<MDataObject *, QVector<int>> oldRows;
    for (int row = 0; row < records.size(); ++row)
        oldRows[records.at(row)].append(row);
    QVector<int> newRowOf(records.size());
    QVector<QVariant> reordered(values.size());
    const int width = int(fields.size());
    for (int row = 0; row < kept.size(); ++row) {
        QVector<int> &from = oldRows[kept.at(row)];
        const int old = from.takeFirst();
        newRowOf[old] = row;
        std::copy(values.cbegin() + old * width, values.cbegin() + (old + 1) * width,
                  reordered.begin() + row * width);
    }
    const QModelIndexList before = q->persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before)
        after.append(q->index(newRowOf.at(i.row()), i.column()));
    records = kept;
    values = reordered;
    q->changePersistentIndexList(before, after);
    emit q->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void DataSetModelPrivate::insertNewRows(const QVector<MDataObject *> &current)
{
    const int width = int(fields.size());
    int i = 0;
    while (i < current.size()) {
        if (i < records.size() && current.at(i) == records.at(i)) {
            ++i;
            continue;
        }
        int end = i;
        while (end < current.size() && !(i < records.size() && current.at(end) == records.at(i)))
            ++end;
        q->beginInsertRows(QModelIndex(), i, end - 1);
        records.insert(i, end - i, nullptr);
        std::copy(current.cbegin() + i, current.cbegin() + end, records.begin() + i);
        values.insert(i * width, (end - i) * width, QVariant());
        for (int row = i; row < end; ++row)
            snapshotRow(row);
        q->endInsertRows();
        i = end;
    }
}

void DataSetModelPrivate::reportChangedCells()
{
    const int width = int(fields.size());
    QVector<bool> changed;
    for (int row = 0; row < records.size(); ++row) {
        MDataObject *r = records.at(row);
        const int base = row * width;
        const int stored = r ? int(r->GetFieldList().size()) : 0;
        bool any = false;
        for (int column = 0; column < width; ++column) {
            const QVariant &seen = values.at(base + column);
            const bool fromRecord = column < stored;
            if (fromRecord ? !differs(seen, r->GetFieldList().at(column).value)
                           : !differs(seen, liveValue(r, column)))
                continue;
            if (!any)
                changed.fill(false, width);
            any = true;
            changed[column] = true;
            values[base + column] = liveValue(r, column);
        }
        if (any)
            reportCells(row, changed);
    }
}

void DataSetModelPrivate::reportChangedAliases(const QVector<Field> &now)
{
    int first = -1;
    int last = -1;
    for (int column = 0; column < now.size(); ++column) {
        Field &f = fields[column];
        if (f.enumList != now.at(column).enumList) {
            f.enumList = now.at(column).enumList;
            if (!records.isEmpty())
                emit q->dataChanged(q->index(0, column), q->index(int(records.size()) - 1, column));
        }
        if (f.alias == now.at(column).alias)
            continue;
        f.alias = now.at(column).alias;
        first = first < 0 ? column : first;
        last = column;
    }
    if (first >= 0)
        emit q->headerDataChanged(Qt::Horizontal, first, last);
}

// Reports the changed cells of a row, and the cells colored by a decision that tests one of
// them, as dataChanged of each run of adjacent columns.
void DataSetModelPrivate::reportCells(int row, QVector<bool> &changed)
{
    for (auto it = colorings.cbegin(); it != colorings.cend(); ++it) {
        if (it.key() < changed.size() && colorInputChanged(it.value(), changed))
            changed[it.key()] = true;
    }
    int column = 0;
    while (column < changed.size()) {
        if (!changed.at(column)) {
            ++column;
            continue;
        }
        int last = column;
        while (last + 1 < changed.size() && changed.at(last + 1))
            ++last;
        emit q->dataChanged(q->index(row, column), q->index(row, last));
        column = last + 1;
    }
}

bool DataSetModelPrivate::colorInputChanged(const Coloring &coloring,
                                            const QVector<bool> &changed) const
{
    return std::any_of(coloring.inputs.cbegin(), coloring.inputs.cend(),
                       [&](const QPair<int, int> &input) { return changed.at(input.second); });
}

} // namespace kelvora::model

using namespace kelvora::model;

MDataSetModel::MDataSetModel(MDataSet *set, QObject *parent)
    : QAbstractTableModel(parent), d(new DataSetModelPrivate(this, set))
{
    d->takeSnapshot();
}

MDataSetModel::~MDataSetModel() = default;

MDataSet *MDataSetModel::dataSet() const
{
    return d->set;
}

void MDataSetModel::setDataSet(MDataSet *newSet)
{
    beginResetModel();
    d->set = newSet;
    d->takeSnapshot();
    endResetModel();
}

void MDataSetModel::setColorDecision(int column, MColorDecision *decision, ColorTarget target)
{
    if (column < 0)
        return;
    if (!decision) {
        d->colorings.remove(column);
    } else {
        Coloring &c = d->colorings[column];
        c.decision = decision;
        c.target = target;
        d->bindColoring(c);
    }
    if (column < d->fields.size() && !d->records.isEmpty())
        emit dataChanged(index(0, column), index(int(d->records.size()) - 1, column));
}

MColorDecision *MDataSetModel::colorDecision(int column) const
{
    const Coloring *c = d->coloringOf(column);
    return c ? c->decision : nullptr;
}

int MDataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(d->records.size());
}

int MDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(d->fields.size());
}

QVariant MDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!d->inTable(index))
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant v = d->cellValue(index.row(), index.column());
        const QVector<QString> &enums = d->fields.at(index.column()).enumList;
        for (int i = 0; i + 1 < enums.size(); i += 2) {
            if (enums.at(i) == v.toString())
                return enums.at(i + 1);
        }
        return v;
    }
    case Qt::EditRole:
        return d->cellValue(index.row(), index.column());
    case FieldNameRole:
        return d->fields.at(index.column()).name;
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case FlashRole:
    case FlashColorRole:
        return d->colorData(index, role);
    default:
        return {};
    }
}

QVariant MDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= d->fields.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Field &f = d->fields.at(section);
    if (role == Qt::DisplayRole)
        return f.alias.isEmpty() ? f.name : f.alias;
    if (role == Qt::ToolTipRole)
        return f.name;
    return {};
}

Qt::ItemFlags MDataSetModel::flags(const QModelIndex &index) const
{
    if (!d->inTable(index))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool MDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !d->set || !d->inTable(index))
        return false;
    const int row = index.row();
    const int column = index.column();
    QVariant converted = value;
    const int typeId = kelvora::internal::typeIdFromQt5Number(d->fields.at(column).valueTypeId);
    if (typeId != QMetaType::UnknownType &&
        (!kelvora::internal::canConvertVariant(converted, typeId) ||
         !kelvora::internal::convertVariant(converted, typeId)))
        return false;
    // The row's record, where the set has it now; a record the set no longer holds is not
    // written to.
    const int at = d->set->DataAt(row) == d->records.at(row)
                       ? row
                       : int(d->set->DataList().indexOf(d->records.at(row)));
    if (at < 0 || !d->records.at(row))
        return false;
    if (!d->storeValue(at, column, converted))
        return true;
    d->values[row * int(d->fields.size()) + column] = converted;
    QVector<bool> changed(d->fields.size(), false);
    changed[column] = true;
    d->reportCells(row, changed);
    return true;
}

QHash<int, QByteArray> MDataSetModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(FlashRole, QByteArrayLiteral("flash"));
    names.insert(FlashColorRole, QByteArrayLiteral("flashColor"));
    names.insert(FieldNameRole, QByteArrayLiteral("fieldName"));
    return names;
}

void MDataSetModel::refresh()
{
    const QVector<Field> now = d->currentFields();
    const bool typeChanged = now.size() != d->fields.size() ||
                             !std::equal(now.cbegin(), now.cend(), d->fields.cbegin(),
                                         [](const Field &a, const Field &b) {
                                             return a.type == b.type && a.name == b.name &&
                                                    a.valueTypeId == b.valueTypeId;
                                         });
    if (typeChanged) {
        beginResetModel();
        d->takeSnapshot();
        endResetModel();
        return;
    }
    d->reportChangedAliases(now);
    const QVector<MDataObject *> current = d->currentRecords();
    if (!sameRecords(current, d->records)) {
        d->removeGoneRows(current);
        d->reorderKeptRows(current);
        d->insertNewRows(current);
    }
    d->reportChangedCells();
}
