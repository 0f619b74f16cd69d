/*
 * Saves and restores the modes, interval and four times of a time axis, as a binary record or as
 * XML attributes. Both forms run the base class first and turn times into text with the same pair
 * of helpers. The binary record is purely positional, so WriteData and ReadData must change
 * together, whereas the XML is looked up by name.
 */
#include "curve/mtimeaxis.h"

#include "internal/datetimetext_p.h"
#include "internal/persist_p.h"

#include <QDataStream>
#include <QDomElement>

using namespace kelvora::internal;

namespace {

// Undoes one dateTimeText: the stream holds a string, not a QDateTime, so the text must be
// extracted first and then parsed.
QDateTime readTime(QDataStream &s)
{
    QString text;
    s >> text;
    return dateTimeFromText(text);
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
    // Only 16 bits are kept, so an interval from -32768 to 32767 comes back unchanged and a larger
    // one does not.
    writeInt16(s, maxInterval);
    // The four are all strings, so a reader that took them in another order would swap times
    // without a stream error. The order differs from the declarations in the class.
    s << dateTimeText(maxTime) << dateTimeText(maxTimeNow) << dateTimeText(minTime)
      << dateTimeText(minTimeNow);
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
    // Separate statements fix the order of the reads, which must match the order written above.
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
    e.setAttribute(QStringLiteral("MaxTime"), dateTimeText(maxTime));
    e.setAttribute(QStringLiteral("MaxTimeNow"), dateTimeText(maxTimeNow));
    e.setAttribute(QStringLiteral("MinTime"), dateTimeText(minTime));
    e.setAttribute(QStringLiteral("MinTimeNow"), dateTimeText(minTimeNow));
}

void MTimeAxis::ReadXml(QDomElement *element)
{
    if (!element)
        return;
    MBaseAxis::ReadXml(element);
    const QDomElement &e = *element;
    realTimeMode = attrBool(e, QStringLiteral("RealTimeMode"));
    relativeTimeMode = attrBool(e, QStringLiteral("RelativeTimeMode"));
    // Replaces the current interval, the initial 5 included, even when the attribute is absent.
    maxInterval = attrInt(e, QStringLiteral("MaxInterval"));
    maxTime = dateTimeFromText(attrText(e, QStringLiteral("MaxTime")));
    maxTimeNow = dateTimeFromText(attrText(e, QStringLiteral("MaxTimeNow")));
    minTime = dateTimeFromText(attrText(e, QStringLiteral("MinTime")));
    minTimeNow = dateTimeFromText(attrText(e, QStringLiteral("MinTimeNow")));
}
