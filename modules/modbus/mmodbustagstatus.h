#ifndef KELVORA_MODBUS_MMODBUSTAGSTATUS_H
#define KELVORA_MODBUS_MMODBUSTAGSTATUS_H

#include "kelvora_modbus_export.h"

#include <QDateTime>
#include <QSharedDataPointer>
#include <QString>
#include <QVariant>

namespace kelvora::modbus {
class TagStatusData;
}

/// What an agent knows of one tag: how trustworthy its value is, the last good value and
/// when it was read. Copies are cheap and independent.
class KELVORA_MODBUS_EXPORT MModbusTagStatus
{
public:
    /// How far the tag's value can be trusted.
    enum Quality
    {
        Good,  ///< Read by the latest poll.
        Stale, ///< Read once, but the latest poll could not reach it (link down, timeout,
               ///< a reply that made no sense): the value is old.
        Bad,   ///< The device refused to give it (an exception response), or it was never
               ///< read.
    };

    /// Bad, "not read yet", no value, no time.
    MModbusTagStatus();
    /// A copy of `other`.
    MModbusTagStatus(const MModbusTagStatus &other);
    /// Makes this status a copy of `other`.
    MModbusTagStatus &operator=(const MModbusTagStatus &other);
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MModbusTagStatus(MModbusTagStatus &&other) noexcept;
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MModbusTagStatus &operator=(MModbusTagStatus &&other) noexcept;
    ~MModbusTagStatus();
    /// Exchanges this status with `other`.
    void swap(MModbusTagStatus &other) noexcept { d.swap(other.d); }

    /// How far the value can be trusted.
    Quality quality() const;
    /// Sets how far the value can be trusted.
    void setQuality(Quality quality);
    /// The engineering value of the last good read; invalid before the first.
    QVariant value() const;
    /// Sets the value of the last good read.
    void setValue(const QVariant &value);
    /// When the last good read was answered (UTC); invalid before the first.
    QDateTime lastGood() const;
    /// Sets when the last good read was answered.
    void setLastGood(const QDateTime &time);
    /// Why the quality is not Good, for people: the exception or error; empty when Good.
    QString reason() const;
    /// Sets why the quality is not Good.
    void setReason(const QString &reason);

    /// The name of `quality` as messages show it: "good", "stale" or "bad".
    static QString qualityName(Quality quality);

private:
    friend class kelvora::modbus::TagStatusData;
    QSharedDataPointer<kelvora::modbus::TagStatusData> d;
};

Q_DECLARE_SHARED(MModbusTagStatus)

#endif
