// Loads a saved color decision and evaluates it for a few tank levels and pressures.
// usage: decisions FILE   (examples/data/tank-level.xml)
#include <datamodel/mdataset.h>
#include <decision/mcolordecision.h>
#include <decision/mcolordecisionitem.h>

#include <QDomDocument>
#include <QFile>
#include <cstdio>

namespace {

// The color the decision gives for these values, and the flashing rule if one holds.
void evaluate(MColorDecision &decision, int level, int pressure)
{
    MDataSet *data = decision.GetData(); // owned by the decision
    MDataFieldValue v(level);
    data->SetFieldValue(v, QStringLiteral("Level"), 0);
    v = MDataFieldValue(pressure);
    data->SetFieldValue(v, QStringLiteral("Pressure"), 0);

    const QColor color = decision.GetColor(); // invalid when no rule holds
    std::printf("Level %3d, Pressure %2d: %s", level, pressure,
                color.isValid() ? qPrintable(color.name()) : "no rule holds");
    auto *flash = dynamic_cast<MColorDecisionItem *>(decision.GetFlashItem());
    if (decision.IsFlash() && flash)
        std::printf(", flashing %s", qPrintable(flash->GetExpDesc(true)));
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return 1;

    MColorDecision decision;
    QDomElement root = doc.documentElement(); // <ColorDecision>
    decision.ReadXml(&root);
    decision.UpdateGroupItems(); // chains items whose group flag is set

    evaluate(decision, 97, 12);
    evaluate(decision, 60, 4);
    evaluate(decision, 3, 4);
    evaluate(decision, 7, 3);
    return 0;
}
