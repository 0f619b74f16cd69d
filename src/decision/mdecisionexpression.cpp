/*
 * Gives each expression its own data set: constructors allocate it, copying fills it from the
 * other's, and the destructor deletes it.
 */
#include "decision/mdecisionexpression.h"

#include "datamodel/mdataset.h"

MDecisionExpression::MDecisionExpression(MDecisionItem *item)
    : dataSet(new MDataSet), number(0), item(item)
{
}

MDecisionExpression::MDecisionExpression(const MDecisionExpression &other)
    : dataSet(new MDataSet), expression(other.expression), number(other.number), item(other.item)
{
    other.dataSet->CopyTo(dataSet, true);
}

MDecisionExpression &MDecisionExpression::operator=(const MDecisionExpression &other)
{
    // Fills the existing data set instead of replacing it, so pointers to it stay valid.
    other.dataSet->CopyTo(dataSet, true);
    expression = other.expression;
    number = other.number;
    item = other.item;
    return *this;
}

MDecisionExpression::~MDecisionExpression()
{
    delete dataSet;
}

bool MDecisionExpression::CalcExp()
{
    return false;
}
