#include "mmodbustagstatus_p.h"

using kelvora::modbus::TagStatusData;

namespace {

// The data of every status not yet changed: an agent of many tags starts with no allocation
// per tag. It is held once more than it is referenced, so it lives as long as the program.
TagStatusData *defaultData()
{
    static TagStatusData *const data = [] {
        auto *shared = new TagStatusData;
        shared->ref.ref();
        return shared;
    }();
    return data;
}

} // namespace

MModbusTagStatus::MModbusTagStatus() : d(defaultData()) {}

MModbusTagStatus::MModbusTagStatus(const MModbusTagStatus &other) = default;

MModbusTagStatus &MModbusTagStatus::operator=(const MModbusTagStatus &other) = default;

MModbusTagStatus::MModbusTagStatus(MModbusTagStatus &&other) noexcept = default;

MModbusTagStatus &MModbusTagStatus::operator=(MModbusTagStatus &&other) noexcept = default;

MModbusTagStatus::~MModbusTagStatus() = default;

MModbusTagStatus::Quality MModbusTagStatus::quality() const
{
    return d->quality;
}

void MModbusTagStatus::setQuality(Quality quality)
{
    d->quality = quality;
}

QVariant MModbusTagStatus::value() const
{
    return d->value;
}

void MModbusTagStatus::setValue(const QVariant &value)
{
    d->value = value;
}

QDateTime MModbusTagStatus::lastGood() const
{
    return d->lastGood;
}

void MModbusTagStatus::setLastGood(const QDateTime &time)
{
    d->lastGood = time;
}

QString MModbusTagStatus::reason() const
{
    return d->reason;
}

void MModbusTagStatus::setReason(const QString &reason)
{
    d->reason = reason;
}

QString MModbusTagStatus::qualityName(Quality quality)
{
    switch (quality) {
    case Good:
        return QStringLiteral("good");
    case Stale:
        return QStringLiteral("stale");
    case Bad:
        break;
    }
    return QStringLiteral("bad");
}
