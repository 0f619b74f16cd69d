// A curve group of a client module: it creates its own curves, fills them with points,
// drops invalid points and saves a curve and its value axis as XML.
#include <curve/mbasecurve.h>
#include <curve/mbasecurvegroup.h>
#include <curve/mbasecurvepoint.h>
#include <curve/mfloataxis.h>

#include <QDomDocument>
#include <QGuiApplication>
#include <cstdio>

namespace {

// The base group adds no curves; a module's group decides what a new curve is.
class TankGroup : public MBaseCurveGroup
{
public:
    MBaseCurve *AddCurve() override
    {
        auto *curve = new MBaseCurve(this);
        curveList.append(curve); // the group owns its curves
        return curve;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // fonts need a GUI application
    TankGroup group;
    MBaseCurve *level = group.AddCurve();
    level->name = QStringLiteral("Level");
    level->lineColor = Qt::blue;
    for (int i = 0; i < 5; ++i) {
        auto *point = new MBaseCurvePoint; // the curve owns its points
        point->x = i;
        point->y = 40 + 10 * i;
        point->valid = i != 2; // a gap in the recording
        level->AddValue(point);
    }
    level->ClearInvalidValue();
    std::printf("%s: %d points, found by name: %s\n", qPrintable(level->name), level->ValueNum(),
                group.GetCurveByName(QStringLiteral("Level")) == level ? "yes" : "no");

    MFloatAxis axis(level);
    axis.minValue = 0;
    axis.maxValue = 100;
    axis.tl.enabled = true;
    axis.tl.value = 90; // the high limit line
    QDomDocument doc;
    QDomElement curveElement = doc.createElement(QStringLiteral("Curve"));
    doc.appendChild(curveElement);
    level->WriteXml(&curveElement);
    QDomElement axisElement = doc.createElement(axis.TagName());
    curveElement.appendChild(axisElement);
    axis.WriteXml(&axisElement);

    MFloatAxis readBack(nullptr);
    readBack.ReadXml(&axisElement);
    std::printf("axis %g to %g, high limit %g shown: %s\n", readBack.minValue, readBack.maxValue,
                readBack.tl.value, readBack.tl.enabled ? "yes" : "no");
    return 0;
}
