/*
 * Starts a tag's status as Bad until a first read, and gives each quality the word that messages
 * show.
 */
#include "modbus/mmodbustagstatus.h"

MModbusTagStatus::MModbusTagStatus() : quality(Bad), reason(QStringLiteral("not read yet")) {}

QString MModbusTagStatus::QualityName(Quality quality)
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
