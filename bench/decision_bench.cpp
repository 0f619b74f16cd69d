// GetColor() of a 16-item color decision whose 12th item holds, against the same rules
// written out by hand as an if-chain over the same values.
#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdataset.h"
#include "decision/mcolordecision.h"
#include "decision/mcolordecisionitem.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int itemCount = 16;
constexpr int holdingItem = 11;
constexpr int fieldCount = 4;

QString fieldName(int i)
{
    return QStringLiteral("F%1").arg(i % fieldCount);
}

// Item i tests field i % 4 with "> 100 + i"; item 11 tests "> 10" instead, and every field
// holds 50, so item 11 is the first to hold.
int threshold(int i)
{
    return i == holdingItem ? 10 : 100 + i;
}

QString colorName(int i)
{
    return QColor::fromHsv(i * 20, 255, 255).name();
}

void fill(MColorDecision &d)
{
    for (int i = 0; i < itemCount; ++i) {
        auto *item = new MColorDecisionItem(nullptr, false);
        item->GetField()->name = fieldName(i);
        item->SetLogicOpt(MDecisionItem::OptGreater);
        item->SetLogicValue(threshold(i));
        item->SetColor(colorName(i));
        d.AddItem(item);
    }
    for (int f = 0; f < fieldCount; ++f) {
        MDataFieldValue v(QVariant(50));
        d.GetData()->SetFieldValue(v, fieldName(f), 0);
    }
}

void BM_ColorDecision(benchmark::State &state)
{
    MColorDecision d;
    fill(d);
    for (auto _ : state)
        benchmark::DoNotOptimize(d.GetColor());
    if (d.GetColor() != QColor(colorName(holdingItem)))
        state.SkipWithError("wrong color");
}
BENCHMARK(BM_ColorDecision);

// The rules of `fill` by hand, on the QVariants of the decision's record.
QColor handWritten(const QVector<MDataFieldValue> &v, const QColor *colors)
{
    if (v[0].value.toInt() > 100)
        return colors[0];
    if (v[1].value.toInt() > 101)
        return colors[1];
    if (v[2].value.toInt() > 102)
        return colors[2];
    if (v[3].value.toInt() > 103)
        return colors[3];
    if (v[0].value.toInt() > 104)
        return colors[4];
    if (v[1].value.toInt() > 105)
        return colors[5];
    if (v[2].value.toInt() > 106)
        return colors[6];
    if (v[3].value.toInt() > 107)
        return colors[7];
    if (v[0].value.toInt() > 108)
        return colors[8];
    if (v[1].value.toInt() > 109)
        return colors[9];
    if (v[2].value.toInt() > 110)
        return colors[10];
    if (v[3].value.toInt() > 10)
        return colors[11];
    if (v[0].value.toInt() > 112)
        return colors[12];
    if (v[1].value.toInt() > 113)
        return colors[13];
    if (v[2].value.toInt() > 114)
        return colors[14];
    if (v[3].value.toInt() > 115)
        return colors[15];
    return QColor();
}

void BM_HandWritten(benchmark::State &state)
{
    MColorDecision d;
    fill(d);
    QColor colors[itemCount];
    for (int i = 0; i < itemCount; ++i)
        colors[i] = QColor(colorName(i));
    const QVector<MDataFieldValue> &values = d.GetData()->DataAt(0)->GetFieldList();
    for (auto _ : state)
        benchmark::DoNotOptimize(handWritten(values, colors));
    if (handWritten(values, colors) != colors[holdingItem])
        state.SkipWithError("wrong color");
}
BENCHMARK(BM_HandWritten);

} // namespace

BENCHMARK_MAIN();
