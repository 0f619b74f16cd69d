#ifndef KELVORA_EXAMPLES_PANELWINDOW_H
#define KELVORA_EXAMPLES_PANELWINDOW_H

// The panel: the tank table, its level column colored by the tank-level decision (a cell whose
// record a flashing rule holds for flashes), beside a live trend of the levels.

#include "datamodel/mdataset.h"
#include "decision/mcolordecision.h"
#include "model/mdatasetmodel.h"
#include "tanksource.h"

#include <QMainWindow>
#include <QTimer>

class MTrendWidget;
class QTableView;

class PanelWindow : public QMainWindow
{
    Q_OBJECT

public:
    // A panel of `tanks` tanks whose level cells `decision` colors; the decision must outlive
    // the window.
    PanelWindow(MColorDecision &decision, int tanks);

    // Starts the simulated readings.
    void start();
    // The number of readings shown so far.
    int readings() const { return source.readings(); }

private:
    void setUpTrend(int tanks);
    void showReading(double timeMs, const QVector<double> &levels);

    MDataSet set;
    TankSource source;
    MDataSetModel model;
    QTableView *table;
    MTrendWidget *trend;
    QTimer flashTimer;
};

#endif
