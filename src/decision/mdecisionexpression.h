#ifndef KELVORA_DECISION_MDECISIONEXPRESSION_H
#define KELVORA_DECISION_MDECISIONEXPRESSION_H

#include "kelvora_export.h"

#include <QString>

class MDataSet;
class MDecisionItem;

/// The expression attached to a decision item built as complex. It takes no part in the
/// evaluation of its item; hosts may use its members as they see fit.
///
/// The expression owns its data set; a copy owns a copy of it (records and field list).
/// The item pointer leads back to the owning item and is not owned.
class KELVORA_EXPORT MDecisionExpression
{
public:
    /// An empty data set, an empty text, 0, and `item` (may be null).
    explicit MDecisionExpression(MDecisionItem *item);
    /// Copies text, number and item pointer; the copy owns a duplicate of the data set of
    /// `other`.
    MDecisionExpression(const MDecisionExpression &other);
    /// Copies text, number and item pointer; this expression's data set, which it keeps,
    /// becomes a duplicate of the data set of `other`.
    MDecisionExpression &operator=(const MDecisionExpression &other);
    /// Deletes the data set.
    virtual ~MDecisionExpression();

    /// Always false: the library evaluates no expressions.
    virtual bool CalcExp();

    /// Owned by the expression, created with it and never null.
    MDataSet *dataSet;
    /// The expression's text; empty at first.
    QString expression;
    /// A number for the host; 0 at first.
    int number;
    /// The item the expression belongs to; not owned, may be null.
    MDecisionItem *item;
};

#endif
