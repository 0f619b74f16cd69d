#ifndef KELVORA_CURVE_MBASECURVEPROXY_H
#define KELVORA_CURVE_MBASECURVEPROXY_H

#include "kelvora_export.h"

#include <QObject>

class MBaseCurve;
class MBaseCurveGroup;
class MBaseCurvePoint;
class QTimerEvent;

/// Base class of the objects through which client modules serve curve groups.
///
/// Every hook does nothing here; derived proxies fill them in. The two refresh hooks are
/// slots, so they can be connected to signals or invoked by name through the meta-object
/// system, and they reach a derived proxy's overrides. No hook takes ownership of what it is
/// given. Has no parent object.
class KELVORA_EXPORT MBaseCurveProxy : public QObject
{
    Q_OBJECT
public:
    /// Stores `group` (not owned, may be null) for derived proxies in `curveGroup`.
    explicit MBaseCurveProxy(MBaseCurveGroup *group);
    ~MBaseCurveProxy() override;

    /// Reads the proxy's XML data; the text names the source or holds it, as the derived
    /// proxy defines. Does nothing here.
    virtual void ReadXml(const QString &text);
    /// Writes the proxy's XML data to what the text names, as the derived proxy defines. Does
    /// nothing here.
    virtual void WriteXml(const QString &text);
    /// Reads the proxy's binary data; the text names the source or holds it, as the derived
    /// proxy defines. Does nothing here.
    virtual void ReadData(const QString &text);
    /// Writes the proxy's binary data to what the text names, as the derived proxy defines.
    /// Does nothing here.
    virtual void WriteData(const QString &text);
    /// Works out the display coordinates of `point` of `curve`; does nothing here.
    virtual void Coordinate(MBaseCurve *curve, MBaseCurvePoint *point);

public slots:
    /// Refreshes the group; does nothing here.
    virtual void RefreshGroup(MBaseCurveGroup *cvg);
    /// Refreshes the curve; does nothing here.
    virtual void RefreshCurve(MBaseCurve *cv);

protected:
    /// Consumes timer events without effect.
    void timerEvent(QTimerEvent *event) override;

    /// The group given to the constructor; not owned, may be null.
    MBaseCurveGroup *curveGroup;
};

#endif
