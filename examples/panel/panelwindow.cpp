/*
 * Builds the panel's views and carries each reading from the plant source to them and to the alarm
 * engine. The constructor loads the source's history into the trend and replays it through the
 * engine, so the alarms already stand when the window first shows. After start(), each reading
 * arrives in showReading, which refreshes the table, extends the curves and feeds the engine; the
 * alarm list, the journal and the cells' colors then follow the engine's state. Tanks and alarms
 * meet through the text alarmField makes, the key of alarmsOfField, which must be filled before
 * the trend is set up.
 */
#include "panelwindow.h"

#include "alarmbanner.h"
#include "alarmstyle.h"

#include "datamodel/mdatafieldtype.h"
#include "widgets/mtrendsource.h"
#include "widgets/mtrendwidget.h"

#include <alarms/malarmdefinition.h>
#include <alarms/malarmstatus.h>

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int readingInterval = 250; // milliseconds
// The trend counts in milliseconds, so setUpTrend multiplies by 1000: a range of 120000.
constexpr int historySeconds = 120;
// The time of one phase, lit or dark; a full blink takes twice as long, one second.
constexpr int flashInterval = 500; // milliseconds

// The tank table's cells: gray, but in the priority color of the highest alarm standing on
// the cell's field, and in a flashing rule's color every other flash interval where the
// level decision's flashing rule holds.
class TankDelegate : public QStyledItemDelegate
{
public:
    // The window is still under construction when it makes this delegate, so only the reference is
    // kept here; it is first used when a cell is painted.
    TankDelegate(const PanelWindow &window, int nameField, QObject *parent)
        : QStyledItemDelegate(parent), window(window), nameField(nameField)
    {
    }
    // Flipped by the window's flash timer, which then repaints the table; true is the colored
    // phase.
    bool lit = false;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Must follow the base call, which fills the option from the model and may set a
        // background there.
        option->backgroundBrush = Qt::NoBrush; // normal values show no color
        // The tank's name is taken from the same row, since the alarms are looked up by tank and
        // field together.
        const QString tank = index.siblingAtColumn(nameField).data(Qt::EditRole).toString();
        const QString field = index.data(MDataSetModel::FieldNameRole).toString();
        const int priority = window.alarmPriority(tank, field);
        if (priority > 0) {
            option->backgroundBrush = alarmstyle::priorityColor(priority);
            option->palette.setColor(QPalette::Text, alarmstyle::textOnPriority(priority));
        }
        const QVariant flash = index.data(MDataSetModel::FlashColorRole);
        // Comes after the priority color and so replaces it while lit; in the dark phase the
        // alarm's color is back.
        if (lit && index.data(MDataSetModel::FlashRole).toBool() && flash.isValid())
            option->backgroundBrush = flash.value<QColor>();
    }

private:
    const PanelWindow &window;
    int nameField;
};

// The alarm list's rows: the priority cell in the priority's color; a row waiting for an
// acknowledgement blinks in it.
class AlarmRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool lit = false;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int priority = index.data(MAlarmListModel::PriorityRole).toInt();
        const bool blinking = lit && index.data(MAlarmListModel::UnacknowledgedRole).toBool();
        // The priority column is colored in both phases. The other cells of an unacknowledged row
        // take the color only while lit, which makes the row blink.
        if (index.column() == MAlarmListModel::PriorityColumn || blinking) {
            option->backgroundBrush = alarmstyle::priorityColor(priority);
            option->palette.setColor(QPalette::Text, alarmstyle::textOnPriority(priority));
        }
    }
};

// The unit of a field from its alias, "Level (%)" giving "%"; empty without one.
QString unitOf(const QString &alias)
{
    // Takes the last bracketed text, and only at the end of the alias, trailing spaces aside:
    // "Flow (raw) (l/s)" gives "l/s", while "Level (%) now" and "Level ()" give nothing. Being
    // static, the pattern is built once.
    static const QRegularExpression unit(QStringLiteral("\\(([^()]+)\\)\\s*$"));
    const QRegularExpressionMatch m = unit.match(alias);
    return m.hasMatch() ? m.captured(1) : QString();
}

// An alarm kind as an operator reads it.
QString kindText(MAlarmDefinition::Kind kind)
{
    switch (kind) {
    case MAlarmDefinition::HighHigh:
        return QStringLiteral("High high");
    case MAlarmDefinition::High:
        return QStringLiteral("High");
    case MAlarmDefinition::Low:
        return QStringLiteral("Low");
    case MAlarmDefinition::LowLow:
        return QStringLiteral("Low low");
    }
    // Reached only by a value outside the four kinds, which gets an empty text.
    return {};
}

// An acknowledged alarm still counts, so its cell keeps its color after the operator has answered;
// any state but these two does not.
bool inAlarm(MAlarmEvent::State state)
{
    return state == MAlarmEvent::Unacknowledged || state == MAlarmEvent::Acknowledged;
}

// Works on a copy and replaces only the roles named here; the others stay as the caller's palette
// had them.
QPalette calmPalette(QPalette p)
{
    p.setColor(QPalette::Window, alarmstyle::background());
    p.setColor(QPalette::Base, alarmstyle::surface());
    p.setColor(QPalette::AlternateBase, alarmstyle::background());
    p.setColor(QPalette::Button, alarmstyle::surface());
    p.setColor(QPalette::Text, alarmstyle::text());
    p.setColor(QPalette::WindowText, alarmstyle::text());
    p.setColor(QPalette::ButtonText, alarmstyle::text());
    p.setColor(QPalette::Highlight, QColor(0x9a, 0xa4, 0xb0));
    p.setColor(QPalette::HighlightedText, Qt::black);
    return p;
}

} // namespace

PanelWindow::PanelWindow(MColorDecision &decision, PlantSource &source, MAlarmEngine &engine,
                         const QString &user, MAlarmJournal *journal)
    : source(source), engine(engine), user(user), model(&source.dataSet()), alarms(&engine),
      table(new QTableView), trendWidget(new MTrendWidget),
      alarmBanner(new AlarmBanner(alarms, user)), alarmView(new QTableView)
{
    setWindowTitle(QStringLiteral("kelvora panel"));
    // Set before the views are put into the window, which pass it on: child widgets take over
    // their parent's palette.
    setPalette(calmPalette(palette()));
    setAutoFillBackground(true);
    // Filled once, from the engine's definitions as they are now, and before setUpTrend, which
    // reads it for the limit lines. Several alarms on one field, such as a High and a HighHigh,
    // share one entry.
    for (int i = 0; i < engine.alarmCount(); ++i)
        alarmsOfField[engine.definition(i).field()].append(i);
    if (journal)
        journalModel = std::make_unique<MAlarmJournalModel>(journal);

    MDataType &type = source.dataSet().DataType();
    const int level = type.FieldIndex(QStringLiteral("Level"));
    model.setColorDecision(level, &decision);
    table->setModel(&model);
    // The table is made the parent because setItemDelegate does not take ownership; the same holds
    // for the alarm list's delegate.
    auto *cells = new TankDelegate(*this, type.FieldIndex(QStringLiteral("Name")), table);
    table->setItemDelegate(cells);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();

    // Runs after the table and the journal model exist, since it ends in feedEngine, which
    // refreshes the one and repaints the other.
    setUpTrend();
    setUpAlarmList();
    auto *rows = new AlarmRowDelegate(alarmView);
    alarmView->setItemDelegate(rows);
    // Both flags start false and flip together, so the table and the list blink in step. No model
    // data changes, so the views must be told to repaint.
    connect(&flashTimer, &QTimer::timeout, this, [this, cells, rows]() {
        cells->lit = !cells->lit;
        rows->lit = !rows->lit;
        table->viewport()->update();
        alarmView->viewport()->update();
    });

    auto *top = new QSplitter;
    top->addWidget(table);
    top->addWidget(trendWidget);
    // Only the trend has a stretch factor, so added width goes to it rather than to the table.
    top->setStretchFactor(1, 3);
    auto *split = new QSplitter(Qt::Vertical);
    split->addWidget(top);
    if (journalModel) {
        auto *tabs = new QTabWidget;
        tabs->addTab(alarmView, QStringLiteral("Alarm list"));
        auto *events = new QTableView;
        events->setModel(journalModel.get());
        events->verticalHeader()->hide();
        events->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        events->horizontalHeader()->setStretchLastSection(true);
        tabs->addTab(events, QStringLiteral("Journal"));
        split->addWidget(tabs);
    } else {
        split->addWidget(alarmView);
    }
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto *central = new QWidget;
    // Adding the widgets to splitters, tabs and this layout gives them parents, which delete them
    // with the window; they were made without one.
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(6, 6, 6, 6);
    column->addWidget(alarmBanner);
    column->addWidget(split, 1);
    setCentralWidget(central);
    resize(1200, 760);
    connect(&source, &PlantSource::read, this, &PanelWindow::showReading);
    connect(alarmBanner, &AlarmBanner::pageAcknowledgementRequested, this,
            &PanelWindow::acknowledgePage);
    connect(alarmBanner, &AlarmBanner::refused, this, &PanelWindow::alarmProblem);
}

// "T01" and "Level" give "T01.Level", the form an alarm definition uses for one tank's field.
QString PanelWindow::alarmField(const QString &tank, const QString &field)
{
    return tank + QLatin1Char('.') + field;
}

QString PanelWindow::tankName(int record) const
{
    const int name = source.dataSet().DataType().FieldIndex(QStringLiteral("Name"));
    return source.dataSet().GetFieldValueByIndex(name, record).value.toString();
}

// Called for each cell painted, so it should stay cheap. A smaller number is a higher priority and
// 0 stands for none, hence the separate test for 0: alarms of priority 3, 1 and 2 take `highest`
// from 0 to 3, then to 1, where it stays.
int PanelWindow::alarmPriority(const QString &tank, const QString &field) const
{
    int highest = 0;
    // value() gives an empty list for a field without alarms and, unlike operator[], adds no
    // entry.
    for (int i : alarmsOfField.value(alarmField(tank, field))) {
        const MAlarmDefinition def = engine.definition(i);
        if (inAlarm(engine.status(def.name()).state()) &&
            (highest == 0 || def.priority() < highest))
            highest = def.priority();
    }
    return highest;
}

void PanelWindow::setUpTrend()
{
    MTrendGroup &g = trendWidget->group();
    g.name = QStringLiteral("Tank levels");
    g.timeAxis().realTimeMode = true;
    g.timeAxis().gapNum = 6;
    trendWidget->setLegendWrapped(true);
    trendWidget->setBackground(alarmstyle::surface());
    // The curves must exist before setPoints below, which addresses them by index.
    addCurves();
    trendWidget->setTimeRange(0, 1000.0 * historySeconds);
    trendWidget->setRealTime(true);
    trendWidget->setSource(source.trendSource());
    const QVector<QVector<QPointF>> curves = source.history(historySeconds);
    // Stays -1 when no curve has a point; real times are milliseconds since the epoch and so not
    // negative.
    double newest = -1;
    for (int i = 0; i < curves.size(); ++i) {
        trendWidget->setPoints(i, curves.at(i));
        history += static_cast<int>(curves.at(i).size());
        if (!curves.at(i).isEmpty())
            newest = std::max(newest, curves.at(i).constLast().x());
    }
    // Asked for after the history, because the source's tanks now stand where that history ends.
    model.refresh();
    // With a store, the alarms start from the states it keeps, at the start of the history.
    if (engine.store()) {
        // Starts from the newest time and is lowered by each curve's first point: with first
        // points at 5000 and 4000 and the newest at 9000 it ends at 4000. Without points it stays
        // -1 and the present time is used.
        double oldest = newest;
        for (const QVector<QPointF> &c : curves) {
            if (!c.isEmpty())
                oldest = std::min(oldest, c.constFirst().x());
        }
        const qint64 historyStart =
            oldest >= 0 ? qint64(oldest) : QDateTime::currentMSecsSinceEpoch();
        // Has to come before the replay, which then skips whatever lies before the engine's time.
        if (!engine.restore(historyStart))
            emit alarmProblem(engine.errorString());
        alarms.refresh();
    }
    replayHistory(curves);
    // The tanks are where their history ends: the alarms go on from there.
    feedEngine(newest >= 0 ? qint64(newest) : QDateTime::currentMSecsSinceEpoch());
}

// The levels' history through the engine, in time order, so that the alarms stand as the
// history left them, with the times they happened at.
void PanelWindow::replayHistory(const QVector<QVector<QPointF>> &curves)
{
    // A QMap keeps its keys sorted, which gives the time order, and gathers points of the same
    // millisecond: T01 and T02 both at 1000 become one update with two values.
    QMap<qint64, QVariantHash> byTime;
    for (int t = 0; t < curves.size(); ++t) {
        const QString field = alarmField(tankName(t), QStringLiteral("Level"));
        for (const QPointF &p : curves.at(t)) {
            // A point that is not a finite number gives the engine no value for that tank at that
            // time.
            if (std::isfinite(p.y()))
                byTime[qint64(p.x())].insert(field, p.y());
        }
    }
    for (auto at = byTime.cbegin(); at != byTime.cend(); ++at) {
        // Times before the engine's own are passed over, not sent. The first refusal ends the
        // replay, so it is reported once and not for every later time.
        if (at.key() >= engine.currentTime() && !engine.update(at.value(), at.key())) {
            emit alarmProblem(engine.errorString());
            return;
        }
    }
}

// A curve for every tank the source has that the trend has not yet: all on one level axis of
// the level's unit, which carries each alarm's limit on a level as a labelled line.
void PanelWindow::addCurves()
{
    MTrendGroup &g = trendWidget->group();
    const int tanks = source.dataSet().DataNum();
    const int had = g.CurveNum();
    // Runs at each reading, so it leaves at once unless the source has gained tanks.
    if (had >= tanks)
        return;
    MDataType &type = source.dataSet().DataType();
    const int levelField = type.FieldIndex(QStringLiteral("Level"));
    // Without a Level field, or a unit in its alias, the axis is labelled "%".
    const QString alias = levelField >= 0 ? type.FieldAt(levelField)->alias : QString();
    const QString unit = unitOf(alias).isEmpty() ? QStringLiteral("%") : unitOf(alias);
    for (int i = had; i < tanks; ++i) {
        auto *c = static_cast<MTrendCurve *>(g.AddCurve());
        c->name = tankName(i);
        c->lineColor = alarmstyle::curveColor(i);
        c->pointStyle = 0;
        // Only the first curve gets an axis of its own, 0 to 100 in 5 gaps of 20; the loop below
        // puts the others on it.
        if (i == 0) {
            c->setValueAxis(std::make_unique<MFloatAxis>(c));
            MFloatAxis &a = *c->valueAxis();
            a.unitName = unit;
            a.minScale = 0;
            a.maxScale = 100;
            a.gapNum = 5;
            a.color = alarmstyle::text();
        }
    }
    // Hands the new curves to the widget before the calls below address them by index.
    trendWidget->updateFromGroup();
    for (int i = had; i < tanks; ++i) {
        if (i > 0)
            trendWidget->setAxisCurve(i, 0);
        // The tag is the name under which the trend asks its source for this curve's stored
        // history.
        trendWidget->setCurveTag(i, tankName(i));
    }
    // One line per limit, however many tanks share it.
    trendWidget->clearLimitLines();
    QSet<QString> drawn;
    for (int t = 0; t < tanks; ++t) {
        // Goes through all tanks, not just the new ones, because the lines were cleared above. Two
        // tanks with a High limit of 80 both make "High 80 %"; the first draws it, in its alarm's
        // priority color, and the second is skipped.
        for (int a : alarmsOfField.value(alarmField(tankName(t), QStringLiteral("Level")))) {
            const MAlarmDefinition def = engine.definition(a);
            const QString label =
                QStringLiteral("%1 %2 %3")
                    .arg(kindText(def.kind()), QLocale::c().toString(def.limit(), 'g', 6), unit);
            if (drawn.contains(label))
                continue;
            drawn.insert(label);
            trendWidget->addLimitLine(t, def.limit(), label,
                                      alarmstyle::priorityColor(def.priority()));
        }
    }
}

void PanelWindow::setUpAlarmList()
{
    alarmView->setModel(&alarms);
    MDataType &type = source.dataSet().DataType();
    for (int f = 0; f < type.FieldNum(); ++f) {
        const MDataFieldType *field = type.FieldAt(f);
        const QString unit = unitOf(field->alias);
        if (unit.isEmpty())
            continue;
        // The unit belongs to the field, but the list looks it up by the full name, so it is set
        // once for each tank.
        for (int t = 0; t < source.dataSet().DataNum(); ++t)
            alarms.setFieldUnit(alarmField(tankName(t), field->name), unit);
    }
    alarmView->verticalHeader()->hide();
    alarmView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A click on a header sorts by that column; at first the default order, by priority and
    // then newest first.
    alarmView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts at once by the header's indicator, so the indicator has to be cleared
    // to -1 first.
    alarmView->setSortingEnabled(true);
    alarmView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    alarmView->horizontalHeader()->setStretchLastSection(true);
}

void PanelWindow::start()
{
    source.start(readingInterval);
    flashTimer.start(flashInterval);
}

// Every field of every tank by its alarm field name, at the reading's time.
void PanelWindow::feedEngine(qint64 timeMs)
{
    MDataSet &set = source.dataSet();
    MDataType &type = source.dataSet().DataType();
    QVariantHash values;
    for (int r = 0; r < set.DataNum(); ++r) {
        const QString tank = tankName(r);
        for (int f = 0; f < type.FieldNum(); ++f) {
            const QString field = type.FieldAt(f)->name;
            // The name is part of the key, not a measured value.
            if (field != QLatin1String("Name"))
                values.insert(alarmField(tank, field), set.GetFieldValueByIndex(f, r).value);
        }
    }
    // Time never runs backward for the engine: with its time at 5000, a reading of 4800 is entered
    // at 5000.
    if (!engine.update(values, std::max(timeMs, engine.currentTime())))
        emit alarmProblem(engine.errorString());
    alarms.refresh();
    if (journalModel && !journalModel->refresh())
        emit alarmProblem(journalModel->errorString());
    // The cells' alarm colors come from the engine, not from the table's model, so no model signal
    // would cause this repaint.
    table->viewport()->update();
}

// The order matters: a tank new in this reading needs its curve before appendPoint. `levels` is in
// the records' order, so its index is also the curve's.
void PanelWindow::showReading(double timeMs, const QVector<double> &levels)
{
    model.refresh();
    addCurves();
    for (int i = 0; i < levels.size(); ++i)
        trendWidget->appendPoint(i, timeMs, levels.at(i));
    feedEngine(qint64(timeMs));
}

// The alarms waiting for an acknowledgement among the rows the alarm list shows now.
void PanelWindow::acknowledgePage()
{
    const int rows = alarms.rowCount();
    if (rows == 0)
        return;
    // rowAt gives -1 where there is no row. With 3 rows in a tall view the top gives 0 and the
    // bottom -1, which becomes 2, the last row. Rows only partly in view count as shown.
    int first = alarmView->rowAt(0);
    int last = alarmView->rowAt(alarmView->viewport()->height() - 1);
    if (first < 0)
        first = 0;
    if (last < 0)
        last = rows - 1;
    QModelIndexList page;
    for (int r = first; r <= last; ++r) {
        if (alarms.index(r, 0).data(MAlarmListModel::UnacknowledgedRole).toBool())
            page.append(alarms.index(r, 0));
    }
    // The rows are collected first and acknowledged in one call, at the engine's time rather than
    // the clock's, so the acknowledgement is on the same time line as the readings.
    if (!page.isEmpty() && !alarms.acknowledge(page, engine.currentTime(), user))
        emit alarmProblem(alarms.errorString());
}
