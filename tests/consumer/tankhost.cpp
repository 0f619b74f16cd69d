// A small host of the installed library: loads a saved color decision, puts a tank's level
// and pressure into its record and prints the color of the first rule that holds.
// usage: tank-host FILE LEVEL PRESSURE
#include <datamodel/mdatafieldvalue.h>
#include <datamodel/mdataset.h>
#include <decision/mcolordecision.h>

#include <QDomDocument>
#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace {

bool loadDecision(const QString &path, MColorDecision &decision)
{
    QFile file(path);
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return false;
    QDomElement root = doc.documentElement();
    decision.ReadXml(&root);
    decision.UpdateGroupItems();
    return true;
}

void setValue(MColorDecision &decision, const QString &field, int value)
{
    MDataFieldValue v(value);
    decision.GetData()->SetFieldValue(v, field, 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("usage: tank-host FILE LEVEL PRESSURE\n", stderr);
        return 2;
    }
    MColorDecision decision;
    if (!loadDecision(QString::fromLocal8Bit(argv[1]), decision)) {
        std::fprintf(stderr, "tank-host: cannot read %s\n", argv[1]);
        return 1;
    }
    setValue(decision, QStringLiteral("Level"), std::atoi(argv[2]));
    setValue(decision, QStringLiteral("Pressure"), std::atoi(argv[3]));
    const QColor color = decision.GetColor();
    std::printf("color: %s\n", color.isValid() ? qPrintable(color.name()) : "none");
    std::printf("flashing: %s\n", decision.IsFlash() ? "yes" : "no");
    return 0;
}
