#ifndef KELVORA_EXAMPLES_PANELWINDOW_H
#define KELVORA_EXAMPLES_PANELWINDOW_H

// The panel: the tank table, its level column colored by the tank-level decision (a cell whose
// record a flashing rule holds for flashes), beside a live trend of the levels.

#include "decision/mcolordecision.h"
#include "model/mdatasetmodel.h"
#include "plantsource.h"

#include <QMainWindow>
#include <QTimer>

class MTrendWidget;
class QTableView;

class PanelWindow : public QMainWindow
{
    Q_OBJECT

public:
    // A panel of the tanks of `source`, whose level cells `decision` colors; the decision and
    // the source must outlive the window.
    PanelWindow(MColorDecision &decision, PlantSource &source);

    // Starts the readings.
    void start();
    // The number of readings shown so far.
    int readings() const { return source.readings(); }
    // The number of history points the trend started with, all tanks together.
    int historyPoints() const { return history; }

private:
    void setUpTrend(int tanks);
    void showReading(double timeMs, const QVector<double> &levels);

    PlantSource &source;
    MDataSetModel model;
    QTableView *table;
    MTrendWidget *trend;
    QTimer flashTimer;
    int history = 0;
};

#endif
