#include "decision/mcolordecision.h"

#include "decision/evaluationplan_p.h"
#include "decision/mcolordecisionitem.h"
#include "internal/persist_p.h"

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
    using kelvora::internal::EvaluationPlan;
    // No holding rule gives an invalid value, whose empty text is an invalid color.
    if (!EvaluationPlan::appliesTo(*this))
        return kelvora::internal::colorFromText(GetValue().toString());
    // This class overrides neither GetValue() nor GetRightItem().
    return EvaluationPlan::color(*this);
}
