#ifndef KELVORA_EXAMPLES_PANELWINDOW_H
#define KELVORA_EXAMPLES_PANELWINDOW_H

// The panel, in the high-performance style: on a gray, calm screen an alarm banner, the tank
// table, a live trend of the levels with the alarms' limits as labelled lines, and the alarm
// list. Values are dark gray on gray; a value shows color only while it is in alarm, in its
// alarm's priority color. An alarm engine runs on the source's readings, with their times.

#include "decision/mcolordecision.h"
#include "model/mdatasetmodel.h"
#include "plantsource.h"

#include <alarms/malarmengine.h>
#include <alarms/malarmjournalmodel.h>
#include <alarms/malarmlistmodel.h>

#include <QHash>
#include <QMainWindow>
#include <QTimer>
#include <memory>

class AlarmBanner;
class MAlarmJournal;
class MTrendWidget;
class QTableView;

class PanelWindow : public QMainWindow
{
    Q_OBJECT

public:
    // A panel of the tanks of `source`, whose alarms `engine` keeps and whose level cells flash
    // where a flashing rule of `decision` holds; the decision, the source and the engine must
    // outlive the window. Acknowledgements carry `user`. With `journal`, the engine's store,
    // the engine starts from the states it keeps, and a Journal tab beside the alarm list
    // shows its events; the journal must outlive the window too.
    PanelWindow(MColorDecision &decision, PlantSource &source, MAlarmEngine &engine,
                const QString &user, MAlarmJournal *journal = nullptr);

    // Starts the readings.
    void start();
    // The number of readings shown so far.
    int readings() const { return source.readings(); }
    // The number of history points the trend started with, all tanks together.
    int historyPoints() const { return history; }

    // The parts, for pictures and tests.
    AlarmBanner &banner() const { return *alarmBanner; }
    QTableView &alarmList() const { return *alarmView; }
    QTableView &tankTable() const { return *table; }
    MAlarmListModel &alarmModel() { return alarms; }
    MTrendWidget &trend() const { return *trendWidget; }
    // The journal's events; null without a journal.
    MAlarmJournalModel *journalEvents() const { return journalModel.get(); }

    // The highest priority (1 highest) of the alarms on the field `field` of the tank `tank`
    // that are in alarm now (unacknowledged or acknowledged); 0 for none.
    int alarmPriority(const QString &tank, const QString &field) const;
    // The field name an alarm definition gives for the field `field` of the tank `tank`.
    static QString alarmField(const QString &tank, const QString &field);

signals:
    // The engine refused the readings or an acknowledgement, for the reason given.
    void alarmProblem(const QString &reason);

private:
    void setUpTrend();
    void replayHistory(const QVector<QVector<QPointF>> &curves);
    void addCurves();
    void setUpAlarmList();
    void feedEngine(qint64 timeMs);
    void showReading(double timeMs, const QVector<double> &levels);
    void acknowledgePage();
    QString tankName(int record) const;

    PlantSource &source;
    MAlarmEngine &engine;
    QString user;
    MDataSetModel model;
    MAlarmListModel alarms;
    QTableView *table;
    MTrendWidget *trendWidget;
    AlarmBanner *alarmBanner;
    QTableView *alarmView;
    std::unique_ptr<MAlarmJournalModel> journalModel;
    QTimer flashTimer;
    QHash<QString, QVector<int>> alarmsOfField; // by alarmField(), the engine's indexes
    int history = 0;
};

#endif
