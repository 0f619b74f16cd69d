// Writes the stream form of a curve group of CURVES curves, the value axis of each with a data
// type of FIELDS unnamed fields: many small records, as a damaged or hostile file may hold.
// usage: makecurvegroup FILE CURVES FIELDS
#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataset.h"
#include "widgets/mtrendcurve.h"
#include "widgets/mtrendgroup.h"

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("usage: makecurvegroup FILE CURVES FIELDS\n", stderr);
        return 2;
    }
    const int curves = std::atoi(argv[2]);
    const int fields = std::atoi(argv[3]);
    MDataType type;
    for (int f = 0; f < fields; ++f)
        type.AddField(new MDataFieldType);
    MTrendGroup group;
    for (int i = 0; i < curves; ++i) {
        auto *curve = static_cast<MTrendCurve *>(group.AddCurve());
        curve->setValueAxis(std::make_unique<MFloatAxis>(curve));
        type.CopyTo(&curve->valueAxis()->dataSet->DataType(), true);
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "makecurvegroup: cannot write '%s'\n", argv[1]);
        return 1;
    }
    QDataStream s(&file);
    s.setVersion(QDataStream::Qt_4_8);
    group.WriteData(0, &s);
    return s.status() == QDataStream::Ok && file.flush() ? 0 : 1;
}
