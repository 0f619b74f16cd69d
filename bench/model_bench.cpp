// MDataSetModel::refresh() over 100,000 records of 8 fields with 1 % of the values changed,
// against a hand-written loop that compares the same values with a copy of what was seen.
#include "model/mdatasetmodel.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdataset.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int records = 100000;
constexpr int fields = 8;
// 100000 * 8 / 100 = 8000 values per round.
constexpr int changedPerRefresh = records * fields / 100;

void fill(MDataSet &set)
{
    for (int f = 0; f < fields; ++f) {
        auto *field = new MDataFieldType;
        field->name = QStringLiteral("F%1").arg(f);
        field->valueTypeId = QMetaType::Int;
        set.DataType().AddField(field);
    }
    for (int r = 0; r < records; ++r) {
        auto *record = new MDataObject(&set.DataType());
        for (int f = 0; f < fields; ++f)
            record->AddData(MDataFieldValue(r + f), -1);
        set.DataList().append(record);
    }
}

// Changes 1 % of the values, spread over the table, to values they did not hold.
void change(MDataSet &set, int round)
{
    for (int i = 0; i < changedPerRefresh; ++i) {
        // 7919 shares no factor with the 800000 cells, so the 8000 steps of a round hit 8000
        // different cells. In round 1, i = 0 gives cell 1 (record 0, field 1) and i = 1 gives cell
        // 7920 (record 990, field 0).
        const int cell = int((qint64(i) * 7919 + round) % (records * fields));
        // Round 1 writes values from 1000003 up, above the largest filled one, 99999 + 7 = 100006.
        // The write goes straight into the record without a call to the model.
        set.DataAt(cell / fields)->GetFieldList()[cell % fields].value = round * 1000003 + i;
    }
}

void BM_Refresh(benchmark::State &state)
{
    MDataSet set;
    fill(set);
    MDataSetModel model(&set);
    qint64 reported = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&]() { ++reported; });
    int round = 0;
    for (auto _ : state) {
        // The changes are made inside the timed loop here and in `BM_HandLoop`, so both carry the
        // same extra cost.
        change(set, ++round);
        model.refresh();
    }
    // Counts signals, not cells: each iteration changes 8000 values and must bring at least 4000
    // signals on average, or the run is marked as failed.
    if (reported < changedPerRefresh * state.iterations() / 2)
        state.SkipWithError("changes not reported");
    // Counts every cell looked at, 800000 per iteration, not just the changed ones.
    state.SetItemsProcessed(state.iterations() * records * fields);
}
BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond);

// The bare loop: the values seen, row after row, compared with the records' and updated.
void BM_HandLoop(benchmark::State &state)
{
    MDataSet set;
    fill(set);
    // Flat and row by row: field f of record r sits at r * 8 + f. The timed loop must walk the
    // records in this same order.
    QVector<QVariant> seen;
    seen.reserve(records * fields);
    for (MDataObject *r : set.DataList()) {
        for (const MDataFieldValue &v : r->GetFieldList())
            seen.append(v.value);
    }
    qint64 reported = 0;
    int round = 0;
    for (auto _ : state) {
        change(set, ++round);
        int at = 0;
        for (MDataObject *r : set.DataList()) {
            for (const MDataFieldValue &v : r->GetFieldList()) {
                QVariant &s = seen[at++];
                // The types are compared first because QVariants of different numeric types can
                // compare equal, such as int 1 and double 1.0.
                if (s.userType() != v.value.userType() || s != v.value) {
                    s = v.value;
                    ++reported;
                }
            }
        }
        benchmark::DoNotOptimize(reported);
    }
    state.SetItemsProcessed(state.iterations() * records * fields);
}
BENCHMARK(BM_HandLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to come before the QGuiApplication, which picks its platform plugin while being
    // constructed. A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // `Initialize` has taken its own flags out of `argv` by now, so whatever is left is unknown
    // and ends the program with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
