// Growth with size, each against a bare baseline over the same values in the same run:
// - GetColor() of a decision with one rule per field, where only the last rule holds,
//   against a hand-written loop over the record's values with the same thresholds;
// - the picture of a noisy trend (kelvora-tool render), against a hand-written loop over
//   the same points that draws a polyline of one point per pixel column.
// Each runs at 10,000 and at a larger count, so that the growth between them shows.
#include "widgets/mtrendgroup.h"
#include "widgets/mtrendrender.h"

#include "curve/mbasecurvepoint.h"
#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdataset.h"
#include "decision/mcolordecision.h"
#include "decision/mcolordecisionitem.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

const QColor holdingColor(0x20, 0xa0, 0x40);

QString fieldName(int i)
{
    return QStringLiteral("F%1").arg(i);
}

// Rule i tests field i with "> 100"; every field holds 50 but the last, which holds 500.
void fillDecision(MColorDecision &d, int rules)
{
    MDataType &type = d.GetData()->DataType();
    const MDataType::LookupBatch batch(type);
    for (int i = 0; i < rules; ++i) {
        auto *item = new MColorDecisionItem(nullptr, false);
        item->GetField()->name = fieldName(i);
        item->SetLogicOpt(MDecisionItem::OptGreater);
        item->SetLogicValue(100);
        item->SetColor(i == rules - 1 ? holdingColor.name() : QStringLiteral("#ff0000"));
        d.AddItem(item);
    }
    for (int i = 0; i < rules; ++i) {
        MDataFieldValue v(QVariant(i == rules - 1 ? 500 : 50));
        d.GetData()->SetFieldValue(v, fieldName(i), 0);
    }
}

void BM_GetColor(benchmark::State &state)
{
    MColorDecision d;
    fillDecision(d, int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(d.GetColor());
    if (d.GetColor() != holdingColor)
        state.SkipWithError("wrong color");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GetColor)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

QColor handWrittenRules(const QVector<MDataFieldValue> &values, const QVector<QColor> &colors)
{
    for (int i = 0; i < values.size(); ++i) {
        if (values.at(i).value.toInt() > 100)
            return colors.at(i);
    }
    return QColor();
}

void BM_GetColorBaseline(benchmark::State &state)
{
    MColorDecision d;
    fillDecision(d, int(state.range(0)));
    QVector<QColor> colors;
    for (int i = 0; i < d.DecisionNum(); ++i)
        colors.append(static_cast<MColorDecisionItem *>(d.DecisionAt(i))->GetColor());
    const QVector<MDataFieldValue> &values = d.GetData()->DataAt(0)->GetFieldList();
    for (auto _ : state)
        benchmark::DoNotOptimize(handWrittenRules(values, colors));
    if (handWrittenRules(values, colors) != holdingColor)
        state.SkipWithError("wrong color");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GetColorBaseline)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

const QSize pictureSize(1000, 560);

// A two-hour trend of `points` noisy values between 20 and 80 with a spike now and then.
void fillTrend(MTrendGroup &g, int points)
{
    g.timeAxis().minTime = QDateTime(QDate(2024, 3, 1), QTime(8, 0));
    g.timeAxis().maxTime = g.timeAxis().minTime.addSecs(7200);
    auto *c = static_cast<MTrendCurve *>(g.AddCurve());
    c->setValueAxis(std::make_unique<MFloatAxis>(c));
    QRandomGenerator noise(7);
    for (int i = 0; i < points; ++i) {
        auto *p = new MBaseCurvePoint;
        p->x = 7200.0 * i / points;
        p->y = i % 997 == 0 ? 99.0 : 20.0 + noise.bounded(60.0);
        c->AddValue(p);
    }
}

void BM_RenderTrend(benchmark::State &state)
{
    MTrendGroup g;
    fillTrend(g, int(state.range(0)));
    QImage image(pictureSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        MTrendRender(g, pictureSize).paint(p);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RenderTrend)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same points, one per pixel column (the last in it), as a polyline on a blank image.
void BM_RenderTrendBaseline(benchmark::State &state)
{
    MTrendGroup g;
    fillTrend(g, int(state.range(0)));
    const MTrendRender layout(g, pictureSize);
    const QRectF plot = layout.plotRect();
    const MFloatAxis &axis = *g.trendCurveAt(0)->valueAxis();
    const double span = static_cast<double>(g.timeAxis().minTime.secsTo(g.timeAxis().maxTime));
    QImage image(pictureSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPolygonF line(int(plot.width()) + 1);
        for (const MBaseCurvePoint *pt : g.CurveAt(0)->valueList) {
            const QPointF at(plot.left() + pt->x / span * plot.width(),
                             plot.bottom() - (pt->y - axis.minScale) /
                                                 (axis.maxScale - axis.minScale) * plot.height());
            line[qBound(0, int(at.x() - plot.left()), line.size() - 1)] = at;
        }
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::red, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // In short pieces, as the renderer draws: Qt strokes a long zigzag far slower.
        for (int from = 0; from + 1 < line.size(); from += 15)
            p.drawPolyline(line.constData() + from, int(qMin<qsizetype>(16, line.size() - from)));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RenderTrendBaseline)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
