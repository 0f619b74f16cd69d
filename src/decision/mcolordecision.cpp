#include "mcolordecision.h"

#include "datamodel/persist_p.h"
#include "decision/mcolordecisionitem.h"

MColorDecision::MColorDecision(int id) : MBaseDecision(id) {}

MColorDecision::~MColorDecision() = default;

char MColorDecision::GetType()
{
    return 1;
}

QVariant MColorDecision::DefaultValue()
{
    return QVariant(QStringLiteral("#0000ff"));
}

MDecisionItem *MColorDecision::NewItem()
{
    return AppendUnlisted(new MColorDecisionItem(this, false));
}

QString MColorDecision::TagName()
{
    return QStringLiteral("ColorDecision");
}

QColor MColorDecision::GetColor()
{
    // No holding rule gives an invalid value, whose empty text is an invalid color.
    return kelvora::persist::colorFromText(GetValue().toString());
}
