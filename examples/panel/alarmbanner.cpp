/*
 * Keeps one line of text, four counts and two buttons in step with an alarm list model. Changes
 * signalled by the model lead to showNewest(), which scans the rows afresh, chooses the alarm to
 * show and remembers it in `alarm`; acknowledgeShown() later turns that back into a row. An
 * acknowledgement does not redraw the banner itself, which waits for the model to signal a change.
 * Acknowledging the page is left to whoever receives pageAcknowledgementRequested().
 */
#include "alarmbanner.h"

#include "alarmstyle.h"

#include <alarms/malarmengine.h>
#include <alarms/malarmlistmodel.h>

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QString chipStyle(int priority)
{
    return QStringLiteral("QLabel { background: %1; color: %2; padding: 2px 6px; "
                          "border-radius: 3px; }")
        .arg(alarmstyle::priorityColor(priority).name(),
             alarmstyle::textOnPriority(priority).name());
}

} // namespace

AlarmBanner::AlarmBanner(MAlarmListModel &model, const QString &user, QWidget *parent)
    : QFrame(parent), model(model), user(user), alarmLabel(new QLabel),
      acknowledge(new QPushButton(QStringLiteral("Acknowledge"))),
      acknowledgePage(new QPushButton(QStringLiteral("Acknowledge page")))
{
    setFrameShape(QFrame::StyledPanel);
    // Being installed on the banner, the layout makes it the parent of the labels and buttons
    // added below, so they are deleted with it.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    alarmLabel->setMinimumWidth(200);
    // Keeps markup characters in an alarm's message from being read as rich text.
    alarmLabel->setTextFormat(Qt::PlainText);
    row->addWidget(alarmLabel, 1);
    for (int p = 0; p < 4; ++p) {
        counts[p] = new QLabel;
        counts[p]->setStyleSheet(chipStyle(p + 1));
        counts[p]->setToolTip(QStringLiteral("listed alarms of priority %1").arg(p + 1));
        row->addWidget(counts[p]);
    }
    row->addSpacing(12);
    row->addWidget(acknowledge);
    row->addWidget(acknowledgePage);
    connect(acknowledge, &QPushButton::clicked, this, &AlarmBanner::acknowledgeShown);
    connect(acknowledgePage, &QPushButton::clicked, this,
            &AlarmBanner::pageAcknowledgementRequested);
    // The lambda takes no arguments, so one handler fits signals with different parameters.
    const auto changed = [this]() { showNewest(); };
    connect(&model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(&model, &QAbstractItemModel::rowsMoved, this, changed);
    connect(&model, &QAbstractItemModel::dataChanged, this, changed);
    connect(&model, &QAbstractItemModel::layoutChanged, this, changed);
    connect(&model, &QAbstractItemModel::modelReset, this, changed);
    // The model may already hold alarms; the call comes last because it writes to the labels
    // created above.
    showNewest();
}

QString AlarmBanner::alarmText() const
{
    return alarmLabel->text();
}

QString AlarmBanner::countsText() const
{
    QStringList texts;
    for (const QLabel *c : counts)
        texts.append(c->text());
    return texts.join(QLatin1Char(' '));
}

// The newest alarm of the highest priority among those waiting for an acknowledgement,
// whatever order the list is sorted in.
void AlarmBanner::showNewest()
{
    int best = -1;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex i = model.index(r, 0);
        if (!i.data(MAlarmListModel::UnacknowledgedRole).toBool())
            continue;
        if (best < 0) {
            best = r;
            continue;
        }
        const QModelIndex b = model.index(best, 0);
        const int p = i.data(MAlarmListModel::PriorityRole).toInt();
        const int bp = b.data(MAlarmListModel::PriorityRole).toInt();
        const qint64 t = i.data(MAlarmListModel::TimeRole).toLongLong();
        const qint64 bt = b.data(MAlarmListModel::TimeRole).toLongLong();
        // A smaller number is a higher priority. With rows P2 at 10:00, P1 at 09:00 and P1 at
        // 09:30, `best` goes 0, 1, 2; on a full tie the earlier row stays.
        if (p < bp || (p == bp && t > bt))
            best = r;
    }
    for (int p = 0; p < 4; ++p)
        counts[p]->setText(QStringLiteral("P%1: %2").arg(p + 1).arg(model.countOfPriority(p + 1)));
    acknowledge->setEnabled(best >= 0);
    acknowledgePage->setEnabled(model.unacknowledgedCount() > 0);
    if (best < 0) {
        alarm.clear();
        alarmLabel->setText(QStringLiteral("No alarm waits for an acknowledgement"));
        alarmLabel->setToolTip(QString());
        // Without this the label would keep the color of the last alarm shown.
        alarmLabel->setStyleSheet(QString());
        return;
    }
    const auto cell = [&](int column) { return model.index(best, column).data().toString(); };
    const QModelIndex first = model.index(best, 0);
    const int priority = first.data(MAlarmListModel::PriorityRole).toInt();
    alarm = model.alarmAt(best);
    // The time of day, the value before the message: a long message is what the banner cuts.
    QStringList parts = {
        QStringLiteral("P%1").arg(priority),
        QDateTime::fromMSecsSinceEpoch(first.data(MAlarmListModel::TimeRole).toLongLong())
            .toString(QStringLiteral("hh:mm:ss")),
        alarm};
    const QString value = cell(MAlarmListModel::ValueColumn);
    if (!value.isEmpty())
        parts.append(value);
    // An alarm can be back to normal and still wait for its acknowledgement, so it stays eligible
    // and is marked.
    if (first.data(MAlarmListModel::StateRole).toInt() == MAlarmEvent::ReturnedUnacknowledged)
        parts.append(QStringLiteral("(returned to normal)"));
    parts.append(cell(MAlarmListModel::MessageColumn));
    const QString text = parts.join(QStringLiteral("  "));
    // The tooltip holds the whole line for when the label is too narrow for it.
    alarmLabel->setToolTip(text);
    alarmLabel->setText(text);
    alarmLabel->setStyleSheet(chipStyle(priority));
}

void AlarmBanner::acknowledgeShown()
{
    // Looked up at the click, as rows may have moved since the alarm was chosen; for a negative
    // row the click does nothing.
    const int row = model.rowOf(alarm);
    if (row < 0)
        return;
    if (!model.acknowledge(model.index(row, 0), model.engine()->currentTime(), user))
        emit refused(model.errorString());
}
