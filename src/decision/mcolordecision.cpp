#include "mcolordecision.h"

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
    const QVariant v = GetValue();
    QColor color;
    if (v.isValid() && !v.isNull())
        color.setNamedColor(v.toString());
    return color;
}
