#ifndef KELVORA_DECISION_MCOLORDECISIONITEM_H
#define KELVORA_DECISION_MCOLORDECISIONITEM_H

#include "decision/mdecisionitem.h"

#include <QColor>

/// A decision item whose value is a color. The color name (`#rrggbb`, or any text that
/// QColor::setNamedColor reads) is what is persisted and yielded; the item keeps the color
/// parsed from it beside it, which is what MColorDecision::GetColor() gives for the item.
/// Order and term are stored for the host only.
class KELVORA_EXPORT MColorDecisionItem : public MDecisionItem
{
public:
    /// Bound to `decision` (not owned, may be null); no color, color type 1, order and
    /// term -1.
    MColorDecisionItem(MBaseDecision *decision, bool complex);
    /// The base copy, then color name, color, color type, order and term.
    MColorDecisionItem(const MColorDecisionItem &other) = default;
    /// The base assignment, then color name, color, color type, order and term.
    MColorDecisionItem &operator=(const MColorDecisionItem &other) = default;
    ~MColorDecisionItem() override;

    /// The color name becomes `name`; the color is parsed from it (invalid when empty or
    /// unreadable).
    void SetColor(const QString &name);
    /// The color becomes `color`; the name becomes its `#rrggbb` form, or empty when invalid.
    void SetColorValue(const QColor &color);
    /// The color parsed from the color name; invalid when there is none.
    QColor GetColor();
    /// Color type, order and term: settings carried for the host, not used in the selection.
    int GetColorType();
    /// Sets the color type, which is persisted; streams carry its low 8 bits.
    void SetColorType(int type);
    /// The order; -1 at first, neither persisted nor copied by CopyTo.
    int GetOrder();
    /// Sets the order.
    void SetOrder(int order);
    /// The term; -1 at first, neither persisted nor copied by CopyTo.
    int GetTerm();
    /// Sets the term.
    void SetTerm(int term);

    /// The color name.
    QVariant GetValue() override;
    /// 1.
    char GetType() override;
    /// The base description, a comma, and the color name.
    QString GetExpDesc(bool withCondition) override;
    /// The base record, then the color name, from which the color is set, and the color type
    /// (8 bits, read unsigned).
    void ReadData(int version, QDataStream *stream) override;
    /// The base record, then the color name and the color type (its low 8 bits).
    void WriteData(int version, QDataStream *stream) override;
    /// The base attributes, then Color, from which the color is set, and ColorType (absent:
    /// empty and 0).
    void ReadXml(QDomElement *element) override;
    /// The base attributes and child, then Color (the color name) and ColorType (decimal).
    void WriteXml(QDomElement *element) override;
    /// "ColorDecisionItem".
    QString TagName() override;
    /// The base copy, then color name and color type; order and term are not copied. A
    /// target that is not a color item receives the base part only.
    void CopyTo(MDecisionItem *target) override;
    /// A new color item, bound to no decision, filled by `CopyTo`.
    MDecisionItem *Clone() override;

private:
    friend class kelvora::internal::EvaluationPlan;

    void setColorName(const QString &name);

    QString colorName;
    QColor color;
    // The color `colorName` names; `color` differs from it after SetColorValue() of a color
    // that its name does not render exactly.
    QColor valueColor;
    int colorType;
    int order;
    int term;
};

#endif
