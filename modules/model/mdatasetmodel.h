#ifndef KELVORA_MODEL_MDATASETMODEL_H
#define KELVORA_MODEL_MDATASETMODEL_H

#include "kelvora_model_export.h"

#include <QAbstractTableModel>
#include <QHash>
#include <memory>

class MColorDecision;
class MDataSet;

namespace kelvora::model {
class DataSetModelPrivate;
}

/// A table model over a data set: one column per field of the set's data type, one row per
/// entry of its record list.
///
/// The horizontal header shows each field's alias (its name when the alias is empty) and
/// gives the name as tool tip. The display and edit roles give a cell's value; the display
/// role shows the description of an enumerated value instead. `setData()` converts the new
/// value to the field's value type and stores it in the record, whose change flag for that
/// value is then set, so that a data agent's `UpdateData` writes exactly the edited cells.
///
/// A color decision attached to a column colors that column's cells: the background, or the
/// text, is the decision's color for the record the cell belongs to (FlashRole says whether
/// a flashing rule holds as well).
///
/// The data set has no change signals. After the set was changed behind the model's back,
/// `refresh()` compares what the views were shown with the set and tells them exactly what
/// changed. Until then the model shows what it had seen: the set must not lose records or
/// fields between changes and the next `refresh()` that the model's rows still refer to.
///
/// The model owns neither the data set nor the decisions; each must outlive the model or be
/// detached from it first.
class KELVORA_MODEL_EXPORT MDataSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    /// The model's own item data roles.
    enum Role
    {
        /// bool: a flashing rule of the column's decision holds for the cell's record.
        FlashRole = Qt::UserRole + 1,
        /// QColor: the color of that flashing rule; invalid when none holds.
        FlashColorRole,
        /// QString: the name of the cell's field.
        FieldNameRole
    };
    Q_ENUM(Role)

    /// What a column's color decision colors.
    enum ColorTarget
    {
        /// The cell's background (Qt::BackgroundRole).
        Background,
        /// The cell's text (Qt::ForegroundRole).
        Foreground
    };
    Q_ENUM(ColorTarget)

    /// A model over `set`, which it does not own; null shows an empty table.
    explicit MDataSetModel(MDataSet *set = nullptr, QObject *parent = nullptr);
    ~MDataSetModel() override;

    /// The data set shown; null when there is none.
    MDataSet *dataSet() const;
    /// Shows `set` instead, with a model reset; the color decisions stay attached to their
    /// columns.
    void setDataSet(MDataSet *set);

    /// Colors the cells of `column` by `decision` (not owned); null detaches the column's
    /// decision. The decision's fields are taken from each record by name. A column outside
    /// the table is remembered for when the data type has it.
    void setColorDecision(int column, MColorDecision *decision, ColorTarget target = Background);
    /// The decision attached to `column`, or null.
    MColorDecision *colorDecision(int column) const;

    /// Compares the set with what the views were shown and reports the differences: removed
    /// and inserted records as row removals and insertions, records that changed places as a
    /// layout change, changed values (and the colors that depend on them) as dataChanged of
    /// exactly those cells, a changed alias as headerDataChanged, and a changed data type
    /// (fields added, removed, renamed or retyped) as a model reset. Records are told apart by
    /// their address.
    void refresh();

    /// The number of entries in the record list the views were shown; 0 under a valid parent.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    /// The number of fields of the data type the views were shown; 0 under a valid parent.
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    /// The cell's value for the display and edit roles, its decision's color for the
    /// background or foreground role, and the model's own roles; invalid for an index of
    /// another model or outside the table.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /// The field's alias (or name) as horizontal header text, its name as tool tip.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    /// Cells are selectable, enabled and editable.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    /// Stores `value`, converted to the field's value type, for Qt::EditRole; false, with the
    /// record and its change flag untouched, when the value does not convert, for another
    /// role, or for an index of another model. A value the data set finds equal to the stored
    /// one, whatever the two types, is accepted and changes nothing: the stored value and its
    /// change flag stay. The stored second value is kept.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    /// Qt's role names and "flash", "flashColor" and "fieldName" for the model's own.
    QHash<int, QByteArray> roleNames() const override;

private:
    friend class kelvora::model::DataSetModelPrivate;
    std::unique_ptr<kelvora::model::DataSetModelPrivate> d;
};

#endif
