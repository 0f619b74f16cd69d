/*
 * Tests one field value from record 0 of the decision's data set against an operator and an
 * integer threshold, and copies and persists that condition. IsOk() does the test; WriteData()
 * with ReadData(), and WriteXml() with ReadXml(), are pairs that must stay in step. The item
 * deletes its field definition and expression, while the decision and the link to the next item
 * are borrowed. RemoveField(), which the destructor also calls, reaches through the decision, so a
 * bound decision must still be alive then. Replacing the field object or the decision after
 * construction is reported through noteItemBindingChanged().
 */
#include "decision/mdecisionitem.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdataset.h"
#include "decision/condition_p.h"
#include "decision/itembindings_p.h"
#include "decision/mbasedecision.h"
#include "decision/mdecisionexpression.h"
#include "internal/persist_p.h"

#include <QDataStream>
#include <QDomElement>

using namespace kelvora::internal;

namespace {

using Opt = MDecisionItem::DecLogicOptEnum;

// Takes any number without a range check: a stored 200 stays 200 in the item and is written back
// as 200.
Opt optFromNumber(int n)
{
    return static_cast<Opt>(n);
}

} // namespace

// One counter for all items, not one per item.
std::atomic<quint64> kelvora::internal::itemBindingChanges{0};

// A new item tests for equality with 1. The expression receives `this` before the flags, link and
// group settings are initialised, so its constructor must not read them.
MDecisionItem::MDecisionItem(MBaseDecision *decision, bool complex)
    : field(new MDataFieldType), logicOpt(OptEqual), logicValue(1), decision(decision),
      expression(complex ? new MDecisionExpression(this) : nullptr), complex(complex), flash(false),
      hide(false), groupItem(nullptr), groupOpt(OptAnd), groupFlag(false)
{
}

// The expression has to start as null because copySettings() deletes whatever it finds there.
MDecisionItem::MDecisionItem(const MDecisionItem &other)
    : field(other.field ? new MDataFieldType(*other.field) : nullptr), decision(other.decision),
      expression(nullptr)
{
    copySettings(other);
}

MDecisionItem &MDecisionItem::operator=(const MDecisionItem &other)
{
    // Without this check copySettings() would delete the expression it is about to duplicate.
    if (this == &other)
        return *this;
    if (!other.field) {
        // Has to come before SetDecision() below, since RemoveField() looks for the definition in
        // the data type of the decision bound at that moment.
        RemoveField();
    } else if (field) {
        *field = *other.field;
    } else {
        field = new MDataFieldType(*other.field);
        // Only this branch adds a field object; the assignment in place above keeps the address,
        // so it has nothing to report.
        noteItemBindingChanged();
    }
    SetDecision(other.decision);
    copySettings(other);
    return *this;
}

// Everything but the field definition and the decision. The expression is duplicated, so
// that each item deletes only its own.
void MDecisionItem::copySettings(const MDecisionItem &other)
{
    logicOpt = other.logicOpt;
    logicValue = other.logicValue;
    delete expression;
    expression = other.expression ? new MDecisionExpression(*other.expression) : nullptr;
    // The duplicate must refer to the item that now owns it, not to the one it was copied from.
    if (expression)
        expression->item = this;
    complex = other.complex;
    flash = other.flash;
    hide = other.hide;
    // Both items now point at the same next item, unlike after CopyTo().
    groupItem = other.groupItem;
    groupOpt = other.groupOpt;
    groupFlag = other.groupFlag;
    dataValue = other.dataValue;
    name = other.name;
}

MDecisionItem::~MDecisionItem()
{
    delete expression;
    RemoveField();
}

bool MDecisionItem::IsOk()
{
    if (!decision || !field)
        return false;
    MDataSet *ds = decision->GetData();
    if (!ds || ds->DataNum() <= 0)
        return false;
    // The field is looked up by name on each call, so a changed column order in the data set does
    // no harm.
    const int idx = ds->DataType().FieldIndex(field->name);
    if (idx < 0)
        return false;
    // Read in place when record 0 holds the value; the data set supplies the default else.
    MDataObject *record = ds->DataAt(0);
    // A record can hold fewer values than the data type has fields: with 3 values, index 3 goes to
    // the data set instead.
    if (record && idx < record->GetFieldList().size())
        dataValue = record->GetFieldList().at(idx).value;
    else
        dataValue = ds->GetFieldValueByIndex(idx, 0).value;
    // The threshold is the right operand: a value of 5 with OptGreater and threshold 3 tests 5 > 3
    // and holds.
    return conditionHolds(logicOpt, conditionOperand(dataValue), logicValue);
}

QString MDecisionItem::GetExpDesc(bool withCondition)
{
    const QString label = !field ? QString() : field->alias.isEmpty() ? field->name : field->alias;
    if (!withCondition)
        return name.isEmpty() ? label : name;
    // The three texts are filled in by one arg() call, so a label that itself contains "%2" is not
    // expanded again. A bit test has no operator text, so label "Flags" with value 4 gives
    // "Flags4".
    return QStringLiteral("%1%2%3").arg(label, LogicOptToString(logicOpt),
                                        QString::number(logicValue));
}

// The target stays bound to its own decision and keeps its last data value.
void MDecisionItem::CopyTo(MDecisionItem *target)
{
    if (!target || target == this)
        return;
    target->logicOpt = logicOpt;
    target->logicValue = logicValue;
    // Content goes into the target's existing object, so pointers to that definition stay valid.
    if (field && target->field)
        field->CopyTo(target->field);
    target->complex = complex;
    target->flash = flash;
    target->hide = hide;
    target->groupOpt = groupOpt;
    target->groupFlag = groupFlag;
    target->name = name;
    if (groupItem)
        target->groupItem = target;
}

// The order and widths here are the stored format, and ReadData() must follow them exactly. The
// logic value keeps its low 16 bits, so 70000 is stored as 4464. Nothing marks a missing field
// definition, so the reading item must have one exactly when the writing item had.
void MDecisionItem::WriteData(int version, QDataStream *stream)
{
    if (!stream)
        return;
    QDataStream &s = *stream;
    s << quint8(logicOpt);
    writeBool(s, complex);
    writeInt16(s, logicValue);
    writeBool(s, flash);
    writeBool(s, hide);
    s << quint8(groupOpt);
    writeBool(s, groupFlag);
    if (field)
        field->WriteData(version, stream);
}

void MDecisionItem::ReadData(int version, QDataStream *stream)
{
    if (!stream)
        return;
    QDataStream &s = *stream;
    quint8 opt = 0;
    s >> opt;
    logicOpt = optFromNumber(opt);
    complex = readBool(s);
    // Read unsigned: a stored -1 comes back as 65535.
    logicValue = readUInt16(s);
    flash = readBool(s);
    hide = readBool(s);
    // QDataStream sets the variable to 0 when the read fails, so a stream that ends early gives
    // OptEqual here, not the item operator read above.
    s >> opt;
    groupOpt = optFromNumber(opt);
    groupFlag = readBool(s);
    if (field)
        field->ReadData(version, stream);
}

void MDecisionItem::WriteXml(QDomElement *element)
{
    if (!element)
        return;
    QDomElement &e = *element;
    setAttrInt(e, QStringLiteral("LogicOpt"), logicOpt);
    // XML carries the whole int, so negative and large thresholds survive here, unlike in the
    // stream.
    setAttrInt(e, QStringLiteral("LogicValue"), logicValue);
    setAttrInt(e, QStringLiteral("IsComplex"), complex);
    setAttrInt(e, QStringLiteral("IsFlash"), flash);
    setAttrInt(e, QStringLiteral("IsHide"), hide);
    setAttrInt(e, QStringLiteral("GroupOpt"), groupOpt);
    setAttrInt(e, QStringLiteral("IsGroupItem"), groupFlag);
    if (!field)
        return;
    // QDomElement is a handle to a shared node, so what the field writes through `child` lands in
    // the document.
    QDomElement child = appendChildElement(e, field->TagName());
    field->WriteXml(&child);
}

void MDecisionItem::ReadXml(QDomElement *element)
{
    if (!element)
        return;
    const QDomElement &e = *element;
    // An absent or non-numeric attribute reads as 0, which is OptEqual for both operators and
    // false for the flags.
    logicOpt = optFromNumber(attrInt(e, QStringLiteral("LogicOpt")));
    logicValue = attrInt(e, QStringLiteral("LogicValue"));
    complex = attrBool(e, QStringLiteral("IsComplex"));
    flash = attrBool(e, QStringLiteral("IsFlash"));
    hide = attrBool(e, QStringLiteral("IsHide"));
    groupOpt = optFromNumber(attrInt(e, QStringLiteral("GroupOpt")));
    groupFlag = attrBool(e, QStringLiteral("IsGroupItem"));
    if (!field)
        return;
    QDomElement child = e.firstChildElement(field->TagName());
    // Without the child element the field definition keeps its present content.
    if (!child.isNull())
        field->ReadXml(&child);
}

QString MDecisionItem::LogicOptToString(DecLogicOptEnum opt)
{
    switch (opt) {
    case OptEqual:
        return QStringLiteral("==");
    case OptNotEqual:
        return QStringLiteral("!=");
    case OptGreater:
        return QStringLiteral(">");
    case OptGreaterEqual:
        return QStringLiteral(">=");
    case OptLess:
        return QStringLiteral("<");
    case OptLessEqual:
        return QStringLiteral("<=");
    case OptAnd:
        return QStringLiteral("&&");
    case OptOr:
        return QStringLiteral("||");
    default:
        return QString();
    }
}

MDataFieldType *MDecisionItem::GetField()
{
    return field;
}

void MDecisionItem::RemoveField()
{
    if (!field)
        return;
    // The data type lists this very pointer, so it must let go of it before the delete below.
    if (decision && decision->GetData())
        decision->GetData()->DataType().RemoveField(field, false);
    delete field;
    // Null makes a second call harmless, such as the destructor's after an explicit removal.
    field = nullptr;
    // The field object's address may come back with another object.
    noteItemBindingChanged();
}

MDecisionItem::DecLogicOptEnum MDecisionItem::GetLogicOpt()
{
    return logicOpt;
}

void MDecisionItem::SetLogicOpt(DecLogicOptEnum opt)
{
    logicOpt = opt;
}

int MDecisionItem::GetLogicValue()
{
    return logicValue;
}

void MDecisionItem::SetLogicValue(int value)
{
    logicValue = value;
}

MBaseDecision *MDecisionItem::GetDecision()
{
    return decision;
}

void MDecisionItem::SetDecision(MBaseDecision *d)
{
    // Rebinding to the same decision is not reported as a change.
    if (d == decision)
        return;
    decision = d;
    noteItemBindingChanged();
}

bool MDecisionItem::IsComplex()
{
    return complex;
}

bool MDecisionItem::IsFlash()
{
    return flash;
}

void MDecisionItem::SetFlash(bool f)
{
    flash = f;
}

bool MDecisionItem::IsHide()
{
    return hide;
}

void MDecisionItem::SetHide(bool h)
{
    hide = h;
}

MDecisionItem *MDecisionItem::GetGroupItem()
{
    return groupItem;
}

void MDecisionItem::SetGroupItem(MDecisionItem *item)
{
    groupItem = item;
    // Passing null therefore clears the flag as well.
    groupFlag = item != nullptr;
}

MDecisionItem::DecLogicOptEnum MDecisionItem::GetGroupOpt()
{
    return groupOpt;
}

void MDecisionItem::SetGroupOpt(DecLogicOptEnum opt)
{
    groupOpt = opt;
}

bool MDecisionItem::IsGroupItem()
{
    return groupFlag;
}

// Flag and link can differ: ReadData() and ReadXml() restore the flag but leave the link alone.
void MDecisionItem::SetIsGroupItem(bool isGroupItem)
{
    groupFlag = isGroupItem;
}

// An IsOk() call that returns early, for example on an empty data set, leaves the earlier value
// here.
QVariant MDecisionItem::GetDataValue()
{
    return dataValue;
}

QString MDecisionItem::GetName()
{
    return name;
}

void MDecisionItem::SetName(const QString &n)
{
    name = n;
}
