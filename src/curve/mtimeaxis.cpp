#include "curve/mtimeaxis.h"

#include "internal/persist_p.h"

#include <QDataStream>
#include <QDomElement>

using namespace kelvora::internal;

namespace {

QString timeText(const QDateTime &t)
{
    return t.toString(Qt::ISODate);
}

QDateTime timeFromText(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODate);
}

QDateTime readTime(QDataStream &s)
{
    QString text;
    s >> text;
    return timeFromText(text);
}

} // namespace

MTimeAxis::MTimeAxis(MBaseCurve *curve) : MBaseAxis(curve) {}

MTimeAxis::~MTimeAxis() = default;

QString MTimeAxis::TagName()
{
    return QStringLiteral("TimeAxis");
}

bool MTimeAxis::IsTimeType()
{
    return true;
}

void MTimeAxis::WriteData(int version, QDataStream *stream)
{
    if (!stream)
        return;
    MBaseAxis::WriteData(version, stream);
    QDataStream &s = *stream;
    writeBool(s, realTimeMode);
    writeBool(s, relativeTimeMode);
    writeInt16(s, maxInterval);
    s << timeText(maxTime) << timeText(maxTimeNow) << timeText(minTime) << timeText(minTimeNow);
}

void MTimeAxis::ReadData(int version, QDataStream *stream)
{
    if (!stream)
        return;
    MBaseAxis::ReadData(version, stream);
    QDataStream &s = *stream;
    realTimeMode = readBool(s);
    relativeTimeMode = readBool(s);
    maxInterval = readInt16(s);
    maxTime = readTime(s);
    maxTimeNow = readTime(s);
    minTime = readTime(s);
    minTimeNow = readTime(s);
}

void MTimeAxis::WriteXml(QDomElement *element)
{
    if (!element)
        return;
    MBaseAxis::WriteXml(element);
    QDomElement &e = *element;
    setAttrInt(e, QStringLiteral("RealTimeMode"), realTimeMode);
    setAttrInt(e, QStringLiteral("RelativeTimeMode"), relativeTimeMode);
    setAttrInt(e, QStringLiteral("MaxInterval"), maxInterval);
    e.setAttribute(QStringLiteral("MaxTime"), timeText(maxTime));
    e.setAttribute(QStringLiteral("MaxTimeNow"), timeText(maxTimeNow));
    e.setAttribute(QStringLiteral("MinTime"), timeText(minTime));
    e.setAttribute(QStringLiteral("MinTimeNow"), timeText(minTimeNow));
}

void MTimeAxis::ReadXml(QDomElement *element)
{
    if (!element)
        return;
    MBaseAxis::ReadXml(element);
    const QDomElement &e = *element;
    realTimeMode = attrBool(e, QStringLiteral("RealTimeMode"));
    relativeTimeMode = attrBool(e, QStringLiteral("RelativeTimeMode"));
    maxInterval = attrInt(e, QStringLiteral("MaxInterval"));
    maxTime = timeFromText(attrText(e, QStringLiteral("MaxTime")));
    maxTimeNow = timeFromText(attrText(e, QStringLiteral("MaxTimeNow")));
    minTime = timeFromText(attrText(e, QStringLiteral("MinTime")));
    minTimeNow = timeFromText(attrText(e, QStringLiteral("MinTimeNow")));
}
