/*
 * Gives each hook an empty body, so a derived proxy overrides just the ones it serves, and calls
 * to the others, timer events included, return without effect.
 */
#include "curve/mbasecurveproxy.h"

MBaseCurveProxy::MBaseCurveProxy(MBaseCurveGroup *group) : QObject(nullptr), curveGroup(group) {}

MBaseCurveProxy::~MBaseCurveProxy() = default;

void MBaseCurveProxy::ReadXml(const QString &) {}

void MBaseCurveProxy::WriteXml(const QString &) {}

void MBaseCurveProxy::ReadData(const QString &) {}

void MBaseCurveProxy::WriteData(const QString &) {}

void MBaseCurveProxy::Coordinate(MBaseCurve *, MBaseCurvePoint *) {}

void MBaseCurveProxy::RefreshGroup(MBaseCurveGroup *) {}

void MBaseCurveProxy::RefreshCurve(MBaseCurve *) {}

void MBaseCurveProxy::timerEvent(QTimerEvent *) {}
