#ifndef KELVORA_DECISION_MDECISIONITEM_H
#define KELVORA_DECISION_MDECISIONITEM_H

#include "kelvora_export.h"

#include <QString>
#include <QVariant>

class MBaseDecision;
class MDataFieldType;
class MDecisionExpression;
class QDataStream;
class QDomElement;

namespace kelvora::internal {
class EvaluationPlan;
}

/// One condition row of a decision: the field it tests (a field definition the item owns),
/// an operator and an integer threshold, the logic value.
///
/// `IsOk()` takes the field's value in the first record of the decision's data set and
/// compares it with the logic value. Items of one decision can be linked into chains; the
/// item holds the link (not owned), the group flag and the group operator, the decision
/// walks the chain. The decision lists the item's very field definition in its data type,
/// so the item takes it out of that list before deleting it. Subclasses give the value an
/// item yields, its kind, its XML tag and its cloning.
class KELVORA_EXPORT MDecisionItem
{
public:
    /// Item operators and group operators. The underlying type is fixed, so any number read
    /// from a file is a defined value; numbers outside 0 to 9 test equality.
    enum DecLogicOptEnum : int
    {
        OptEqual = 0,
        OptNotEqual = 1,
        OptGreater = 2,
        OptGreaterEqual = 3,
        OptLess = 4,
        OptLessEqual = 5,
        OptAnd = 6,
        OptOr = 7,
        OptBitAny = 8,
        OptBitNone = 9
    };

    /// Bound to `decision` (not owned, may be null; the item is not added to its list), with
    /// a new empty field definition, and a new expression when `complex` is true.
    MDecisionItem(MBaseDecision *decision, bool complex);
    /// Copies every setting; the copy owns its own field definition and expression, which
    /// no data type lists. Decision and link are shared, not owned.
    MDecisionItem(const MDecisionItem &other);
    /// Copies every setting into this item's own field definition and expression.
    MDecisionItem &operator=(const MDecisionItem &other);
    /// Deletes the expression, takes the field definition out of the decision's data type
    /// and deletes it.
    virtual ~MDecisionItem();

    /// True when the value of the item's field in record 0 of the decision's data set
    /// satisfies the operator against the logic value. False without decision, data set,
    /// record, field definition, a field of that name, or a numeric value.
    virtual bool IsOk();
    /// The value the item yields when its condition holds.
    virtual QVariant GetValue() = 0;
    /// The kind code of the item.
    virtual char GetType() = 0;
    /// With true: label, operator text and logic value (Level>=80). With false: the
    /// item's name, or the label when the name is empty. The label is the field's alias, or
    /// its name when the alias is empty.
    virtual QString GetExpDesc(bool withCondition) = 0;
    /// Persistence; a null stream or element does nothing. `version` is handed unchanged to
    /// the field definition. Name, decision, link and data value are not persisted.
    virtual void ReadData(int version, QDataStream *stream);
    /// Appends the operator (8 bits), the complex flag, the logic value (16 bits), the flash
    /// and hide flags, the group operator (8 bits), the group flag, then the field
    /// definition's record. Reading takes the numbers back unsigned.
    virtual void WriteData(int version, QDataStream *stream);
    /// Reads the attributes that WriteXml sets (absent ones as 0) and the field definition
    /// from the first "DataFieldType" child.
    virtual void ReadXml(QDomElement *element);
    /// Sets the attributes LogicOpt, LogicValue, IsComplex, IsFlash, IsHide, GroupOpt and
    /// IsGroupItem as decimal integers, then appends a "DataFieldType" child that the field
    /// definition fills.
    virtual void WriteXml(QDomElement *element);
    /// The tag of the item's XML element.
    virtual QString TagName() = 0;
    /// Copies operator, logic value, field definition content, flags, group operator and
    /// name into `target`; a linked item leaves `target` linked to itself, a placeholder
    /// that the decision's `UpdateGroupItems()` replaces. Null `target` does nothing.
    virtual void CopyTo(MDecisionItem *target);
    /// A new item of the same kind, bound to no decision, filled by `CopyTo`; the caller
    /// owns it.
    virtual MDecisionItem *Clone() = 0;

    /// The operator's text ("==", "!=", ">", ">=", "<", "<=", "&&", "||"); empty for the
    /// two bit tests and every other value.
    static QString LogicOptToString(DecLogicOptEnum opt);

    /// The field definition the item owns; null after `RemoveField()`.
    MDataFieldType *GetField();
    /// Takes the field definition out of the decision's data type and deletes it.
    void RemoveField();
    /// The operator and the threshold of the item's condition.
    DecLogicOptEnum GetLogicOpt();
    /// Sets the operator of the item's condition.
    void SetLogicOpt(DecLogicOptEnum opt);
    /// The threshold the field value is compared with, as the right operand.
    int GetLogicValue();
    /// Sets the threshold; streams carry its low 16 bits.
    void SetLogicValue(int value);
    /// The decision whose data set the item tests; not owned, may be null.
    MBaseDecision *GetDecision();
    /// Binds the item to `decision` (not owned, may be null) without adding it to its list.
    void SetDecision(MBaseDecision *decision);
    /// Whether the item was built with an expression (fixed at construction).
    bool IsComplex();
    /// A holding flash item is remembered by the selection and skipped.
    bool IsFlash();
    /// Sets the flash flag.
    void SetFlash(bool flash);
    /// Carried and persisted for the host; not used in the selection.
    bool IsHide();
    /// Sets the hide flag.
    void SetHide(bool hide);
    /// The next item of the chain, or null.
    MDecisionItem *GetGroupItem();
    /// Links to `item` (not owned) and sets the group flag to whether it is non-null.
    void SetGroupItem(MDecisionItem *item);
    /// How the item combines with the next item of its chain: OptAnd or OptOr; any other
    /// operator leaves the chain's result as it stands.
    DecLogicOptEnum GetGroupOpt();
    /// Sets how the item combines with the next item of its chain.
    void SetGroupOpt(DecLogicOptEnum opt);
    /// Whether the item is to be linked to the item after it.
    bool IsGroupItem();
    /// Sets the group flag only; the link stays.
    void SetIsGroupItem(bool isGroupItem);
    /// The field value that the last `IsOk()` fetched.
    QVariant GetDataValue();
    /// A name for the host; not persisted.
    QString GetName();
    /// Sets the name; a non-empty one is what GetExpDesc(false) gives.
    void SetName(const QString &name);

private:
    friend class MBaseDecision;
    friend class kelvora::internal::EvaluationPlan;

    void copySettings(const MDecisionItem &other);

    MDataFieldType *field;
    DecLogicOptEnum logicOpt;
    int logicValue;
    MBaseDecision *decision;
    MDecisionExpression *expression;
    bool complex;
    bool flash;
    bool hide;
    MDecisionItem *groupItem;
    DecLogicOptEnum groupOpt;
    bool groupFlag;
    QVariant dataValue;
    QString name;
};

#endif
