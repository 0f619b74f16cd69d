/*
 * Holds a trend display's settings and the curves it owns, and looks curves up by position or
 * name. Copying transfers the settings alone, so each group remains the sole owner of its curves.
 * AddCurve() and the persistence methods are stubs for derived groups to override, apart from
 * WriteXml(), which names the element.
 */
#include "curve/mbasecurvegroup.h"

#include "curve/mbasecurve.h"

#include <QDomElement>
#include <algorithm>

MBaseCurveGroup::MBaseCurveGroup() : name(QStringLiteral("CurveGroup")), color(Qt::red)
{
    font.setPointSize(20);
}

MBaseCurveGroup::MBaseCurveGroup(const MBaseCurveGroup &other) : MObject(other)
{
    *this = other;
}

// The curve list is left out because sharing its pointers would make both groups delete the same
// curves. Nothing is freed here, so self-assignment needs no check.
MBaseCurveGroup &MBaseCurveGroup::operator=(const MBaseCurveGroup &other)
{
    name = other.name;
    font = other.font;
    color = other.color;
    lineWidth = other.lineWidth;
    gridLineWidth = other.gridLineWidth;
    gridStyle = other.gridStyle;
    foreColor = other.foreColor;
    backColor = other.backColor;
    gridColor = other.gridColor;
    showGrid = other.showGrid;
    selectColor = other.selectColor;
    marginLeft = other.marginLeft;
    marginTop = other.marginTop;
    xGridNum = other.xGridNum;
    yGridNum = other.yGridNum;
    marginRight = other.marginRight;
    marginBottom = other.marginBottom;
    style = other.style;
    return *this;
}

MBaseCurveGroup::~MBaseCurveGroup()
{
    Clear();
}

void MBaseCurveGroup::Clear()
{
    // Deleting needs the full MBaseCurve type, included above, for the virtual destructor to run.
    qDeleteAll(curveList);
    curveList.clear();
}

MBaseCurve *MBaseCurveGroup::AddCurve()
{
    return nullptr;
}

MBaseCurve *MBaseCurveGroup::CurveAt(int index) const
{
    return index >= 0 && index < curveList.size() ? curveList.at(index) : nullptr;
}

int MBaseCurveGroup::CurveNum() const
{
    return int(curveList.size());
}

MBaseCurve *MBaseCurveGroup::GetCurveByName(const QString &name)
{
    // The null test comes first because entries may be null. Among curves with equal names, the
    // earliest in the list is returned.
    const auto it = std::find_if(curveList.cbegin(), curveList.cend(),
                                 [&name](const MBaseCurve *c) { return c && c->name == name; });
    return it != curveList.cend() ? *it : nullptr;
}

QString MBaseCurveGroup::TagName()
{
    return QStringLiteral("CurveGroup");
}

void MBaseCurveGroup::ReadData(int, QDataStream *) {}

void MBaseCurveGroup::WriteData(int, QDataStream *) {}

void MBaseCurveGroup::ReadXml(QDomElement *) {}

void MBaseCurveGroup::WriteXml(QDomElement *element)
{
    if (element)
        element->setTagName(TagName());
}
