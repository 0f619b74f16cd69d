// Registers the CSV data agent of examples/csvagent under a name and fills a data set
// through it, as a host module reaches its data source.
// usage: dataaccess FILE   (examples/data/tank-readings.csv)
#include "csvdataagent.h"

#include <dataaccess/mdataaccess.h>
#include <datamodel/mdatafieldtype.h>
#include <datamodel/mdataset.h>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    // The registry stores plain pointers: the agent must outlive its use and is never
    // deleted by the registry.
    static CsvDataAgent agent;
    MDataAccess::Instance()->RegisterAgent(QStringLiteral("csv"), QStringLiteral(":tanks"), &agent);

    // A module that knows the agent by name only.
    MDataAgent *source =
        MDataAccess::Instance()->GetAgent(QStringLiteral("csv"), QStringLiteral(":tanks"));
    if (!source)
        return 1;

    // The data type says which value type each column gets; columns it lacks become
    // string fields.
    MDataSet tanks;
    auto *level = new MDataFieldType;
    level->name = QStringLiteral("Level");
    level->valueTypeId = QVariant::Double;
    tanks.DataType().AddField(level);

    if (!source->QueryData(QString::fromLocal8Bit(argv[1]), tanks))
        return 1;
    std::printf("fields:");
    for (int f = 0; f < tanks.DataType().FieldNum(); ++f)
        std::printf(" %s", qPrintable(tanks.DataType().FieldAt(f)->name));
    std::printf("\n");
    for (int r = 0; r < tanks.DataNum(); ++r) {
        const double value = tanks.GetFieldValue(QStringLiteral("Level"), r).value.toDouble();
        const QString mode = tanks.GetFieldValue(QStringLiteral("Mode"), r).value.toString();
        std::printf("%6.2f %s\n", value, qPrintable(mode));
    }
    return 0;
}
