#ifndef KELVORA_DECISION_MCOLORDECISION_H
#define KELVORA_DECISION_MCOLORDECISION_H

#include "decision/mbasedecision.h"

#include <QColor>

/// A decision whose value is a color: the color of the item or chain that the selection
/// picks. Its items are MColorDecisionItem objects.
class KELVORA_EXPORT MColorDecision : public MBaseDecision
{
public:
    /// An empty color decision with this id.
    explicit MColorDecision(int id = 0);
    /// An independent duplicate of `other`, made as MBaseDecision's copy constructor makes
    /// one.
    MColorDecision(const MColorDecision &other) = default;
    /// Clears this decision, then fills it as the copy constructor does.
    MColorDecision &operator=(const MColorDecision &other) = default;
    ~MColorDecision() override;

    /// 1.
    char GetType() override;
    /// "#0000ff"; `GetColor()` does not fall back on it.
    QVariant DefaultValue() override;
    /// A new MColorDecisionItem bound to this decision and appended; its field definition
    /// is listed by the next `RebuildDataSet()`.
    MDecisionItem *NewItem() override;
    /// "ColorDecision".
    QString TagName() override;

    /// The color named by `GetValue()`; an invalid color when no item holds.
    QColor GetColor();
};

#endif
