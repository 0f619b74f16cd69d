#ifndef KELVORA_EXAMPLES_ALARMBANNER_H
#define KELVORA_EXAMPLES_ALARMBANNER_H

// The alarm banner at the top of the panel: the newest of the highest-priority alarms waiting
// for an acknowledgement, the number of listed alarms of each priority, and the buttons that
// acknowledge that alarm or the page of the alarm list.

#include <QFrame>
#include <QString>

class MAlarmListModel;
class QLabel;
class QPushButton;

class AlarmBanner : public QFrame
{
    Q_OBJECT

public:
    // A banner over the alarms of `model`, which must outlive the banner; acknowledgements
    // carry `user`.
    explicit AlarmBanner(MAlarmListModel &model, const QString &user, QWidget *parent = nullptr);

    // The alarm the banner shows; empty when none waits for an acknowledgement.
    QString shownAlarm() const { return alarm; }
    // The text shown for it.
    QString alarmText() const;
    // The counts of the listed alarms by priority, as shown ("1: 2  2: 0 ...").
    QString countsText() const;
    QPushButton *acknowledgeButton() const { return acknowledge; }
    QPushButton *acknowledgePageButton() const { return acknowledgePage; }

signals:
    // The operator asked to acknowledge the alarms on the alarm list's page.
    void pageAcknowledgementRequested();
    // An acknowledgement was refused, for the reason given.
    void refused(const QString &reason);

private:
    void showNewest();
    void acknowledgeShown();

    MAlarmListModel &model;
    QString user;
    QString alarm;
    QLabel *alarmLabel;
    QLabel *counts[4];
    QPushButton *acknowledge;
    QPushButton *acknowledgePage;
};

#endif
