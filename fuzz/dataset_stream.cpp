// A table as its owners store it: the deep data type, then records until the input ends.
// The set's reads, writes, padding and copies then run over whatever was read.
#include "datamodel/mdataobject.h"
#include "datamodel/mdataset.h"
#include "fuzzsupport.h"

namespace {

void readTable(MDataSet &set, QDataStream *s)
{
    set.DataType().ReadData(0, s, true);
    set.Clear();
    while (!s->atEnd() && s->status() == QDataStream::Ok) {
        auto *record = new MDataObject(&set.DataType());
        record->ReadData(0, s);
        set.DataList().append(record);
    }
}

void writeTable(MDataSet &set, QDataStream *s)
{
    set.DataType().WriteData(0, s, true);
    for (MDataObject *record : set.DataList())
        record->WriteData(0, s);
}

void exercise(MDataSet &set)
{
    const int fields = set.DataType().FieldNum();
    for (int f = -1; f <= fields; ++f) {
        MDataFieldValue v = set.GetFieldValueByIndex(f, 1);
        set.SetFieldValueByIndex(v, f, 0);
    }
    MDataFieldValue last = set.GetFieldValueByIndex(fields - 1, 0);
    set.SetFieldValueByIndex(last, fields - 1, set.DataNum());
    set.FillData();
    MDataSet copy;
    set.CopyTo(&copy, true);
    set.CopyTo(&copy, false);
    copy.ClearFieldValue();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::streamRoundTrip<MDataSet>(
        "data set", data, size, [] { return std::make_unique<MDataSet>(); }, readTable, writeTable);
    MDataSet set;
    QDataStream in(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));
    in.setVersion(QDataStream::Qt_4_8);
    readTable(set, &in);
    exercise(set);
    return 0;
}
