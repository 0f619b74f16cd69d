#include "msqlhistory.h"

bool MSqlHistory::write(const MHistoryBatch &)
{
    return false;
}

bool MSqlHistory::wasStored() const
{
    return false;
}

bool MSqlHistory::append(const QString &, const QVector<MHistorySample> &)
{
    return false;
}

qint64 MSqlHistory::storedSequence(const QString &, bool *ok) const
{
    if (ok)
        *ok = false;
    return 0;
}

bool MSqlHistory::removeBefore(qint64)
{
    return false;
}

qint64 MSqlHistory::rawFrom(bool *ok) const
{
    if (ok)
        *ok = false;
    return 0;
}

QStringList MSqlHistory::tags(bool *ok) const
{
    if (ok)
        *ok = false;
    return {};
}

bool MSqlHistory::tagCounts(const QString &, qint64 *, qint64 *) const
{
    return false;
}

bool MSqlHistory::tail(const QString &, MHistorySample *, bool *) const
{
    return false;
}

bool MSqlHistory::lastPoint(const QString &, MHistorySample *, bool *) const
{
    return false;
}
