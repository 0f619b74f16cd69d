#ifndef KELVORA_MODBUS_MMODBUSTAGSTATUS_H
#define KELVORA_MODBUS_MMODBUSTAGSTATUS_H

#include "kelvora_modbus_export.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

/// What an agent knows of one tag: how trustworthy its value is, the last good value and
/// when it was read.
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

    /// The name of `quality` as messages show it: "good", "stale" or "bad".
    static QString QualityName(Quality quality);

    /// How far the value can be trusted.
    Quality quality;
    /// The engineering value of the last good read; invalid before the first.
    QVariant value;
    /// When the last good read was answered (UTC); invalid before the first.
    QDateTime lastGood;
    /// Why the quality is not Good, for people: the exception or error; empty when Good.
    QString reason;
};

#endif
