#include "panelwindow.h"

#include "widgets/mtrendwidget.h"

#include <QColor>
#include <QHeaderView>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {

constexpr int readingInterval = 250; // milliseconds
constexpr int historySeconds = 120;
constexpr int flashInterval = 500; // milliseconds

// Paints a flashing cell in the flashing rule's color every other flash interval.
class FlashDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool lit = false;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant flash = index.data(MDataSetModel::FlashColorRole);
        if (lit && index.data(MDataSetModel::FlashRole).toBool() && flash.isValid())
            option->backgroundBrush = flash.value<QColor>();
    }
};

// Curve colors that stay apart on white.
QColor curveColor(int index)
{
    static const QColor colors[] = {{0x1f, 0x77, 0xb4}, {0xd6, 0x27, 0x28}, {0x2c, 0xa0, 0x2c},
                                    {0x94, 0x67, 0xbd}, {0xff, 0x7f, 0x0e}, {0x8c, 0x56, 0x4b},
                                    {0xe3, 0x77, 0xc2}, {0x17, 0xbe, 0xcf}};
    return colors[index % 8];
}

} // namespace

PanelWindow::PanelWindow(MColorDecision &decision, PlantSource &source)
    : source(source), model(&source.dataSet()), table(new QTableView), trend(new MTrendWidget)
{
    setWindowTitle(QStringLiteral("kelvora panel"));
    const int level = source.dataSet().DataType().FieldIndex(QStringLiteral("Level"));
    model.setColorDecision(level, &decision);
    table->setModel(&model);
    auto *flashing = new FlashDelegate(table);
    table->setItemDelegateForColumn(level, flashing);
    connect(&flashTimer, &QTimer::timeout, this, [this, flashing]() {
        flashing->lit = !flashing->lit;
        table->viewport()->update();
    });
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->hide();
    setUpTrend(source.dataSet().DataNum());
    auto *split = new QSplitter;
    split->addWidget(table);
    split->addWidget(trend);
    split->setStretchFactor(1, 3);
    setCentralWidget(split);
    resize(1200, 560);
    connect(&source, &PlantSource::read, this, &PanelWindow::showReading);
}

void PanelWindow::setUpTrend(int tanks)
{
    MTrendGroup &g = trend->group();
    g.name = QStringLiteral("Tank levels");
    const int name = source.dataSet().DataType().FieldIndex(QStringLiteral("Name"));
    for (int i = 0; i < tanks; ++i) {
        auto *c = static_cast<MTrendCurve *>(g.AddCurve());
        c->name = source.dataSet().GetFieldValueByIndex(name, i).value.toString();
        c->lineColor = curveColor(i);
        c->pointStyle = 0;
        // Every tank on a level axis of its own, the same 0-100 % scale; the first axis
        // carries the decision's level thresholds as limit lines.
        c->setValueAxis(std::make_unique<MFloatAxis>(c));
        MFloatAxis &a = *c->valueAxis();
        a.unitName = c->name;
        a.minScale = 0;
        a.maxScale = 100;
        a.gapNum = 5;
        a.color = c->lineColor;
        if (i == 0) {
            a.tl = {90.0, QColor(0xff, 0x80, 0x00), true};
            a.bl = {10.0, QColor(0x00, 0x80, 0x00), true};
            a.bbl = {5.0, QColor(0x00, 0x00, 0xff), true};
        }
    }
    g.timeAxis().realTimeMode = true;
    g.timeAxis().gapNum = 6;
    trend->updateFromGroup();
    trend->setTimeRange(0, 1000.0 * historySeconds);
    trend->setRealTime(true);
    const QVector<QVector<QPointF>> curves = source.history(historySeconds);
    for (int i = 0; i < curves.size(); ++i) {
        trend->setPoints(i, curves.at(i));
        history += static_cast<int>(curves.at(i).size());
    }
    model.refresh();
}

void PanelWindow::start()
{
    source.start(readingInterval);
    flashTimer.start(flashInterval);
}

void PanelWindow::showReading(double timeMs, const QVector<double> &levels)
{
    model.refresh();
    for (int i = 0; i < levels.size(); ++i)
        trend->appendPoint(i, timeMs, levels.at(i));
}
