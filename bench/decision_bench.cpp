// GetColor() of a 16-item color decision whose 12th item holds, against the same rules
// written out by hand as an if-chain over the same values:
// - BM_ColorDecision / BM_HandWritten: four integer fields; the hand-written chain converts
//   the value at each rule;
// - BM_HandWrittenStrict: the floor, the four values read once per lookup and the colors
//   known beforehand;
// - BM_ColorDecisionMixed / BM_HandWrittenMixed: an integer, a double, a text and a bool
//   field, each value converted at each rule;
// - BM_RatioToHandWritten, BM_RatioToHandWrittenMixed: the two pairs above again, the lookups
//   of both sides taken in turns of a few hundred calls, with their ratio as the counter
//   `ratio`: on a shared machine whose speed drifts, both sides see the same drift.
#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdataset.h"
#include "decision/mcolordecision.h"
#include "decision/mcolordecisionitem.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr int itemCount = 16;
constexpr int holdingItem = 11;
constexpr int fieldCount = 4;

QString fieldName(int i)
{
    return QStringLiteral("F%1").arg(i % fieldCount);
}

// Item i tests field i % 4 with "> 100 + i"; item 11 tests "> 0" instead, and every field
// holds 50 (or true), so item 11 is the first to hold.
int threshold(int i)
{
    return i == holdingItem ? 0 : 100 + i;
}

QString colorName(int i)
{
    return QColor::fromHsv(i * 20, 255, 255).name();
}

void fill(MColorDecision &d, const QVariant (&values)[fieldCount])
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
        MDataFieldValue v(values[f]);
        d.GetData()->SetFieldValue(v, fieldName(f), 0);
    }
}

const QVariant integerValues[fieldCount] = {QVariant(50), QVariant(50), QVariant(50), QVariant(50)};
const QVariant mixedValues[fieldCount] = {QVariant(50), QVariant(50.0),
                                          QVariant(QStringLiteral("50")), QVariant(true)};

void runDecision(benchmark::State &state, const QVariant (&values)[fieldCount])
{
    MColorDecision d;
    fill(d, values);
    for (auto _ : state)
        benchmark::DoNotOptimize(d.GetColor());
    if (d.GetColor() != QColor(colorName(holdingItem)))
        state.SkipWithError("wrong color");
}

void BM_ColorDecision(benchmark::State &state)
{
    runDecision(state, integerValues);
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
    if (v[3].value.toInt() > 0)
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

// The floor: each value read once, then the rules on plain integers.
QColor handWrittenStrict(const QVector<MDataFieldValue> &v, const QColor *colors)
{
    const int f0 = v[0].value.toInt();
    const int f1 = v[1].value.toInt();
    const int f2 = v[2].value.toInt();
    const int f3 = v[3].value.toInt();
    const int f[itemCount] = {f0, f1, f2, f3, f0, f1, f2, f3, f0, f1, f2, f3, f0, f1, f2, f3};
    if (f[0] > 100)
        return colors[0];
    if (f[1] > 101)
        return colors[1];
    if (f[2] > 102)
        return colors[2];
    if (f[3] > 103)
        return colors[3];
    if (f[4] > 104)
        return colors[4];
    if (f[5] > 105)
        return colors[5];
    if (f[6] > 106)
        return colors[6];
    if (f[7] > 107)
        return colors[7];
    if (f[8] > 108)
        return colors[8];
    if (f[9] > 109)
        return colors[9];
    if (f[10] > 110)
        return colors[10];
    if (f[11] > 0)
        return colors[11];
    if (f[12] > 112)
        return colors[12];
    if (f[13] > 113)
        return colors[13];
    if (f[14] > 114)
        return colors[14];
    if (f[15] > 115)
        return colors[15];
    return QColor();
}

// The rules of `fill` by hand on the mixed values, each converted as its type asks at
// each rule.
QColor handWrittenMixed(const QVector<MDataFieldValue> &v, const QColor *colors)
{
    if (v[0].value.toInt() > 100)
        return colors[0];
    if (v[1].value.toDouble() > 101)
        return colors[1];
    if (v[2].value.toString().toInt() > 102)
        return colors[2];
    if (int(v[3].value.toBool()) > 103)
        return colors[3];
    if (v[0].value.toInt() > 104)
        return colors[4];
    if (v[1].value.toDouble() > 105)
        return colors[5];
    if (v[2].value.toString().toInt() > 106)
        return colors[6];
    if (int(v[3].value.toBool()) > 107)
        return colors[7];
    if (v[0].value.toInt() > 108)
        return colors[8];
    if (v[1].value.toDouble() > 109)
        return colors[9];
    if (v[2].value.toString().toInt() > 110)
        return colors[10];
    if (int(v[3].value.toBool()) > 0)
        return colors[11];
    if (v[0].value.toInt() > 112)
        return colors[12];
    if (v[1].value.toDouble() > 113)
        return colors[13];
    if (v[2].value.toString().toInt() > 114)
        return colors[14];
    if (int(v[3].value.toBool()) > 115)
        return colors[15];
    return QColor();
}

using HandWritten = QColor (*)(const QVector<MDataFieldValue> &, const QColor *);

// A decision filled by `fill` with `values`, its record's values and its colors, for the
// hand-written rules.
struct HandWrittenSetup
{
    explicit HandWrittenSetup(const QVariant (&values)[fieldCount])
    {
        fill(decision, values);
        for (int i = 0; i < itemCount; ++i)
            colors[i] = QColor(colorName(i));
    }

    const QVector<MDataFieldValue> &values()
    {
        return decision.GetData()->DataAt(0)->GetFieldList();
    }

    MColorDecision decision;
    QColor colors[itemCount];
};

void runHandWritten(benchmark::State &state, const QVariant (&values)[fieldCount],
                    HandWritten rules)
{
    HandWrittenSetup setup(values);
    const QVector<MDataFieldValue> &v = setup.values();
    for (auto _ : state)
        benchmark::DoNotOptimize(rules(v, setup.colors));
    if (rules(v, setup.colors) != setup.colors[holdingItem])
        state.SkipWithError("wrong color");
}

void BM_HandWritten(benchmark::State &state)
{
    runHandWritten(state, integerValues, handWritten);
}
BENCHMARK(BM_HandWritten);

void BM_HandWrittenStrict(benchmark::State &state)
{
    runHandWritten(state, integerValues, handWrittenStrict);
}
BENCHMARK(BM_HandWrittenStrict);

void BM_ColorDecisionMixed(benchmark::State &state)
{
    runDecision(state, mixedValues);
}
BENCHMARK(BM_ColorDecisionMixed);

void BM_HandWrittenMixed(benchmark::State &state)
{
    runHandWritten(state, mixedValues, handWrittenMixed);
}
BENCHMARK(BM_HandWrittenMixed);

// Times `library` and `handWritten` in turns and sets the counter `ratio` to the time of the
// first over that of the second.
template <typename Library, typename HandWrittenLookup>
void runRatio(benchmark::State &state, Library library, HandWrittenLookup handWrittenLookup)
{
    using Clock = std::chrono::steady_clock;
    constexpr int turn = 256;
    Clock::duration libraryTime{};
    Clock::duration handWrittenTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < turn; ++i)
            benchmark::DoNotOptimize(library());
        const Clock::time_point middle = Clock::now();
        for (int i = 0; i < turn; ++i)
            benchmark::DoNotOptimize(handWrittenLookup());
        libraryTime += middle - start;
        handWrittenTime += Clock::now() - middle;
    }
    state.counters["ratio"] = double(libraryTime.count()) / double(handWrittenTime.count());
}

void runRatio(benchmark::State &state, const QVariant (&values)[fieldCount], HandWritten rules)
{
    HandWrittenSetup setup(values);
    MColorDecision &d = setup.decision;
    const QVector<MDataFieldValue> &v = setup.values();
    const QColor *colors = setup.colors;
    if (d.GetColor() != colors[holdingItem] || rules(v, colors) != colors[holdingItem])
        state.SkipWithError("wrong color");
    runRatio(
        state, [&d] { return d.GetColor(); }, [&v, colors, rules] { return rules(v, colors); });
}

void BM_RatioToHandWritten(benchmark::State &state)
{
    runRatio(state, integerValues, handWritten);
}
BENCHMARK(BM_RatioToHandWritten);

void BM_RatioToHandWrittenMixed(benchmark::State &state)
{
    runRatio(state, mixedValues, handWrittenMixed);
}
BENCHMARK(BM_RatioToHandWrittenMixed);

} // namespace

BENCHMARK_MAIN();
