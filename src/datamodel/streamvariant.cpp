// The variant reader of every stream record: a value is first checked against the layout of
// the types that records hold, copying its bytes as they are checked; Qt's own reader then
// parses the copy, which can announce nothing that is not there.
#include "persist_p.h"

#include <QDateTime>
#include <QIODevice>
#include <QTimeZone>

namespace kelvora {
namespace persist {

namespace {

// How deep lists and maps may hold lists and maps.
constexpr int maxNesting = 16;
// The most a check reads off a sequential device at once.
constexpr int readChunk = 64 * 1024;
// The null marker of a string or byte array.
constexpr quint32 nullLength = 0xffffffffu;

// The value types a record may hold (Qt 5 numbering). Everything else, from images to
// registered user types, is refused as damage.
bool isRecordType(int type)
{
    switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QStringList:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QColor:
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return true;
    default:
        return false;
    }
}

// Checks one variant record off a stream and keeps a copy of the bytes it checked.
class RecordCheck
{
public:
    explicit RecordCheck(QDataStream &s) : m_s(s) {}

    // True when a whole variant of a record type follows, nested no deeper than allowed.
    bool variant(int depth);
    const QByteArray &bytes() const { return m_bytes; }

private:
    bool take(qint64 n);
    bool number(int size, quint64 &value);
    bool count(quint32 &n) { return number32(n); }
    bool number32(quint32 &n);
    bool typeNumber(int &type);
    bool payload(int type, int depth);
    bool counted(int unit);
    bool string() { return counted(2); }
    bool byteArray() { return counted(1); }
    bool strings();
    bool list(int depth);
    bool map(int depth);
    bool dateTime();
    bool timeZone();

    QDataStream &m_s;
    QByteArray m_bytes;
};

// Appends the next n bytes of the stream; false when fewer are left.
bool RecordCheck::take(qint64 n)
{
    QIODevice *device = m_s.device();
    if (!device || (!device->isSequential() && device->bytesAvailable() < n)) {
        m_s.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    while (n > 0) {
        const int chunk = int(qMin<qint64>(n, readChunk));
        const int start = m_bytes.size();
        m_bytes.resize(start + chunk);
        const int got = m_s.readRawData(m_bytes.data() + start, chunk);
        if (got != chunk) {
            m_bytes.resize(start + qMax(got, 0));
            return false;
        }
        n -= chunk;
    }
    return true;
}

bool RecordCheck::number(int size, quint64 &value)
{
    if (!take(size))
        return false;
    const uchar *p = reinterpret_cast<const uchar *>(m_bytes.constData() + m_bytes.size() - size);
    value = 0;
    for (int i = 0; i < size; ++i) {
        const int at = m_s.byteOrder() == QDataStream::BigEndian ? i : size - 1 - i;
        value = (value << 8) | p[at];
    }
    return true;
}

bool RecordCheck::number32(quint32 &n)
{
    quint64 v = 0;
    const bool ok = number(4, v);
    n = quint32(v);
    return ok;
}

// The type number in Qt 5's numbering. Streams before Qt 5.0 carry Qt 4's numbers; only the
// number that Qt 4 gave a type is taken for it.
bool RecordCheck::typeNumber(int &type)
{
    quint32 stored = 0;
    if (!number32(stored))
        return false;
    if (m_s.version() >= QDataStream::Qt_5_0) {
        type = stored <= quint32(QMetaType::User) ? int(stored) : QMetaType::User;
        return true;
    }
    type = stored <= 0xffff ? qtTypeFromStored(int(stored)) : QMetaType::User;
    return storedTypeNumber(type) == int(stored);
}

// A length in bytes, or the null marker, then that many bytes; a string's length counts
// whole UTF-16 units.
bool RecordCheck::counted(int unit)
{
    quint32 n = 0;
    if (!count(n))
        return false;
    if (n == nullLength)
        return true;
    return n % unit == 0 && take(n);
}

bool RecordCheck::strings()
{
    quint32 n = 0;
    if (!count(n))
        return false;
    for (quint32 i = 0; i < n; ++i) {
        if (!string())
            return false;
    }
    return true;
}

bool RecordCheck::list(int depth)
{
    quint32 n = 0;
    if (!count(n))
        return false;
    for (quint32 i = 0; i < n; ++i) {
        if (!variant(depth))
            return false;
    }
    return true;
}

bool RecordCheck::map(int depth)
{
    quint32 n = 0;
    if (!count(n))
        return false;
    for (quint32 i = 0; i < n; ++i) {
        if (!string() || !variant(depth))
            return false;
    }
    return true;
}

// A zone is its IANA id; a fixed offset is the marker "OffsetFromUtc" followed by the id,
// the offset, the name, the abbreviation, the country and the comment.
bool RecordCheck::timeZone()
{
    const int start = m_bytes.size();
    if (!string())
        return false;
    QDataStream idStream(m_bytes.mid(start));
    idStream.setVersion(m_s.version());
    idStream.setByteOrder(m_s.byteOrder());
    QString id;
    idStream >> id;
    if (id != QLatin1String("OffsetFromUtc"))
        return true;
    return string() && take(4) && string() && string() && take(4) && string();
}

// Date, time and the kind of time; since Qt 5.2 an offset or a zone follows its kind.
bool RecordCheck::dateTime()
{
    const bool qt5 = m_s.version() >= QDataStream::Qt_5_0;
    quint64 spec = 0;
    if (!take(qt5 ? 8 : 4) || !take(4) || !number(1, spec))
        return false;
    if (m_s.version() < QDataStream::Qt_5_2)
        return true;
    switch (int(spec)) {
    case Qt::OffsetFromUTC:
        return take(4);
    case Qt::TimeZone:
        return timeZone();
    default:
        return true;
    }
}

bool RecordCheck::payload(int type, int depth)
{
    const bool doubles = m_s.version() >= QDataStream::Qt_4_6 &&
                         m_s.floatingPointPrecision() == QDataStream::DoublePrecision;
    switch (type) {
    case QMetaType::UnknownType:
        // Streams before Qt 5.0 follow an invalid variant with a string.
        return m_s.version() >= QDataStream::Qt_5_0 || string();
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return take(1);
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::QChar:
        return take(2);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::QTime:
        return take(4);
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return take(8);
    case QMetaType::Double:
        return take(doubles || m_s.version() < QDataStream::Qt_4_6 ? 8 : 4);
    case QMetaType::Float:
        return take(doubles ? 8 : 4);
    case QMetaType::QDate:
        return take(m_s.version() >= QDataStream::Qt_5_0 ? 8 : 4);
    case QMetaType::QDateTime:
        return dateTime();
    case QMetaType::QColor:
        return take(11); // spec, alpha, red, green, blue, padding
    case QMetaType::QString:
        return string();
    case QMetaType::QByteArray:
        return byteArray();
    case QMetaType::QStringList:
        return strings();
    case QMetaType::QVariantList:
        return depth < maxNesting && list(depth + 1);
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return depth < maxNesting && map(depth + 1);
    default:
        return false;
    }
}

bool RecordCheck::variant(int depth)
{
    int type = QMetaType::UnknownType;
    if (!typeNumber(type) || !isRecordType(type))
        return false;
    if (m_s.version() >= QDataStream::Qt_4_2 && !take(1)) // the null flag
        return false;
    return payload(type, depth);
}

// Qt 5 reads a date-time with an unknown zone id but crashes when it writes one.
bool hasUnknownZone(const QDateTime &dt)
{
    return dt.timeSpec() == Qt::TimeZone && !dt.timeZone().isValid();
}

template <class Map> bool repairValues(Map &map);

// Replaces every date-time with an unknown zone by an invalid one; true when it did. A value
// that needs no repair is left as it is, null flag included.
bool repair(QVariant &v)
{
    switch (v.userType()) {
    case QMetaType::QDateTime:
        if (!hasUnknownZone(v.toDateTime()))
            return false;
        v = QVariant(QDateTime());
        return true;
    case QMetaType::QVariantList: {
        QVariantList list = v.toList();
        bool repaired = false;
        for (QVariant &item : list)
            repaired |= repair(item);
        if (repaired)
            v = list;
        return repaired;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map = v.toMap();
        const bool repaired = repairValues(map);
        if (repaired)
            v = map;
        return repaired;
    }
    case QMetaType::QVariantHash: {
        QVariantHash hash = v.toHash();
        const bool repaired = repairValues(hash);
        if (repaired)
            v = hash;
        return repaired;
    }
    default:
        return false;
    }
}

template <class Map> bool repairValues(Map &map)
{
    bool repaired = false;
    for (auto it = map.begin(); it != map.end(); ++it)
        repaired |= repair(it.value());
    return repaired;
}

} // namespace

QVariant readVariant(QDataStream &s)
{
    if (s.status() != QDataStream::Ok)
        return QVariant();
    RecordCheck check(s);
    if (s.version() < QDataStream::Qt_4_0 || !check.variant(0)) {
        s.setStatus(QDataStream::ReadCorruptData);
        return QVariant();
    }
    QDataStream copy(check.bytes());
    copy.setVersion(s.version());
    copy.setByteOrder(s.byteOrder());
    copy.setFloatingPointPrecision(s.floatingPointPrecision());
    QVariant v;
    copy >> v;
    if (copy.status() != QDataStream::Ok || !copy.atEnd()) {
        s.setStatus(QDataStream::ReadCorruptData);
        return QVariant();
    }
    repair(v);
    return v;
}

} // namespace persist
} // namespace kelvora
