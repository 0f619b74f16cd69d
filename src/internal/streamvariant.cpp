// The variant reader of every stream record: a value is first checked against the layout of
// the types that records hold; Qt's own reader then parses the bytes that were checked, which
// can announce nothing that is not there. On a device that can seek, the check reads ahead
// and Qt reads the same bytes again from where the value began; on any other device the
// check keeps a copy of what it read, and Qt parses the copy.
#include "internal/persist_p.h"

#include "internal/qtcompat_p.h"

#include <QBuffer>
#include <QDateTime>
#include <QIODevice>
#include <QTimeZone>
#include <algorithm>
#include <limits>
#include <vector>

namespace kelvora::internal {

namespace {

// How deep lists and maps may hold lists and maps.
constexpr int maxNesting = 16;
// The most a check reads off a sequential device at once.
constexpr int readChunk = 64 * 1024;
// The null marker of a string or byte array.
constexpr quint32 nullLength = 0xffffffffu;

// The value types a record may hold, with the numbers that streams of Qt 5's and Qt 6's
// formats give them (the same but for the GUI types). Everything else, from images to
// registered user types, is refused as damage.
struct RecordType
{
    int type;
    int qt5Number;
    int qt6Number;
};

// clang-format off
constexpr RecordType recordTypes[] = {
    {QMetaType::UnknownType, 0, 0},
    {QMetaType::Bool, 1, 1},
    {QMetaType::Int, 2, 2},
    {QMetaType::UInt, 3, 3},
    {QMetaType::LongLong, 4, 4},
    {QMetaType::ULongLong, 5, 5},
    {QMetaType::Double, 6, 6},
    {QMetaType::Float, 38, 38},
    {QMetaType::Long, 32, 32},
    {QMetaType::ULong, 35, 35},
    {QMetaType::Short, 33, 33},
    {QMetaType::UShort, 36, 36},
    {QMetaType::Char, 34, 34},
    {QMetaType::SChar, 40, 40},
    {QMetaType::UChar, 37, 37},
    {QMetaType::QChar, 7, 7},
    {QMetaType::QString, 10, 10},
    {QMetaType::QStringList, 11, 11},
    {QMetaType::QByteArray, 12, 12},
    {QMetaType::QDate, 14, 14},
    {QMetaType::QTime, 15, 15},
    {QMetaType::QDateTime, 16, 16},
    {QMetaType::QColor, 67, 0x1003},
    {QMetaType::QVariantList, 9, 9},
    {QMetaType::QVariantMap, 8, 8},
    {QMetaType::QVariantHash, 28, 28},
};
// clang-format on

bool isRecordType(int type)
{
    for (const RecordType &t : recordTypes) {
        if (t.type == type)
            return true;
    }
    return false;
}

// The record type that a stream of Qt 5's or Qt 6's format numbers `stored`; false for any
// other number.
bool recordTypeOfNumber(quint32 stored, bool qt6Numbers, int &type)
{
    for (const RecordType &t : recordTypes) {
        if (quint32(qt6Numbers ? t.qt6Number : t.qt5Number) == stored) {
            type = t.type;
            return true;
        }
    }
    return false;
}

// Checks one variant record off a stream. How it reads:
// - Memory: the bytes of a buffer, from the device's position on; the device is not moved.
// - ReadAhead: off the device, which is then past the record.
// - Copy: off the device, keeping a copy of the bytes it read.
class RecordCheck
{
public:
    enum Mode
    {
        Memory,
        ReadAhead,
        Copy
    };

    RecordCheck(QDataStream &s, Mode mode);

    // True when a whole variant of a record type follows, nested no deeper than allowed.
    bool variant(int depth);
    // In the Copy mode, the bytes of the record.
    const QByteArray &bytes() const { return copied; }
    // The number of bytes checked.
    qint64 checked() const { return checkedBytes; }

private:
    bool available(qint64 n);
    bool take(qint64 n, QByteArray *content = nullptr);
    bool number(int size, quint64 &value); // size at most 8
    bool count(quint32 &n) { return number32(n); }
    bool number32(quint32 &n);
    bool typeNumber(int &type);
    bool payload(int type, int depth);
    bool counted(int unit, QByteArray *content = nullptr);
    bool string(QByteArray *content = nullptr) { return counted(2, content); }
    bool byteArray() { return counted(1); }
    template <typename Element> bool elements(Element element);
    bool strings();
    bool list(int depth);
    bool map(int depth);
    bool dateTime();
    bool timeZone();

    QDataStream &stream;
    const Mode mode;
    QByteArray copied;
    // In the Memory mode, the bytes from the device's position on.
    const char *memory = nullptr;
    qint64 memorySize = 0;
    qint64 checkedBytes = 0;
};

RecordCheck::RecordCheck(QDataStream &s, Mode how) : stream(s), mode(how)
{
    if (mode != Memory)
        return;
    const auto *buffer = static_cast<const QBuffer *>(s.device());
    const QByteArray &data = buffer->data();
    const qint64 at = qBound<qint64>(0, buffer->pos(), data.size());
    memory = data.constData() + at;
    memorySize = data.size() - at;
}

// True when n more bytes can be read: on a device that knows its size, checked before
// anything is read or allocated; a sequential device shows it as the bytes arrive.
bool RecordCheck::available(qint64 n)
{
    const QIODevice *device = stream.device();
    const bool enough = mode == Memory
                            ? memorySize - checkedBytes >= n
                            : device && (device->isSequential() || device->bytesAvailable() >= n);
    if (!enough || n > std::numeric_limits<int>::max()) {
        stream.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    return true;
}

// Reads past the next n bytes of the record, into `content` when it is given; false when
// fewer are left.
bool RecordCheck::take(qint64 n, QByteArray *content)
{
    if (!available(n))
        return false;
    if (mode == Memory) {
        if (content)
            *content = QByteArray(memory + checkedBytes, int(n));
        checkedBytes += n;
        return true;
    }
    if (mode == ReadAhead && !content) {
        const bool skipped = stream.skipRawData(int(n)) == n;
        checkedBytes += skipped ? n : 0;
        return skipped;
    }
    // Filled through `into` when the bytes are not kept.
    // cppcheck-suppress unassignedVariable
    QByteArray local;
    QByteArray &into = mode == Copy ? copied : local;
    const int start = int(into.size());
    for (qint64 left = n; left > 0;) {
        const int chunk = int(qMin<qint64>(left, readChunk));
        const int at = int(into.size());
        into.resize(at + chunk);
        const int got = stream.readRawData(into.data() + at, chunk);
        if (got != chunk) {
            into.resize(at + qMax(got, 0));
            return false;
        }
        left -= chunk;
        checkedBytes += chunk;
    }
    if (content)
        *content = into.mid(start);
    return true;
}

bool RecordCheck::number(int size, quint64 &value)
{
    uchar local[8];
    const uchar *from = local;
    if (!available(size))
        return false;
    if (mode == Memory) {
        from = reinterpret_cast<const uchar *>(memory + checkedBytes);
    } else {
        if (stream.readRawData(reinterpret_cast<char *>(local), size) != size)
            return false;
        if (mode == Copy)
            copied.append(reinterpret_cast<const char *>(local), size);
    }
    checkedBytes += size;
    value = 0;
    for (int i = 0; i < size; ++i) {
        const int at = stream.byteOrder() == QDataStream::BigEndian ? i : size - 1 - i;
        value = (value << 8) | from[at];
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

// The type as this Qt numbers it. Streams before Qt 5.0 carry Qt 4's numbers, of which only
// the number that Qt 4 gave a type is taken for it; streams from Qt 5.0 on carry Qt 5's
// numbers, and from Qt 6.0 on Qt 6's, which Qt 5 does not know of and reads as its own.
bool RecordCheck::typeNumber(int &type)
{
    quint32 stored = 0;
    if (!number32(stored))
        return false;
    if (stream.version() >= QDataStream::Qt_5_0) {
        if (!recordTypeOfNumber(stored, streamHasQt6TypeNumbers(stream.version()), type))
            type = QMetaType::User;
        return true;
    }
    type = stored <= 0xffff ? qtTypeFromStored(int(stored)) : QMetaType::User;
    return storedTypeNumber(type) == int(stored);
}

// A length in bytes, or the null marker, then that many bytes; a string's length counts
// whole UTF-16 units.
bool RecordCheck::counted(int unit, QByteArray *content)
{
    quint32 n = 0;
    if (!count(n))
        return false;
    if (n == nullLength)
        return true;
    return n % quint32(unit) == 0 && take(n, content);
}

// A count, then that many elements, each checked by `element`.
template <typename Element> bool RecordCheck::elements(Element element)
{
    quint32 n = 0;
    if (!count(n))
        return false;
    for (quint32 i = 0; i < n; ++i) {
        if (!element())
            return false;
    }
    return true;
}

bool RecordCheck::strings()
{
    return elements([this] { return string(); });
}

bool RecordCheck::list(int depth)
{
    return elements([this, depth] { return variant(depth); });
}

bool RecordCheck::map(int depth)
{
    return elements([this, depth] { return string() && variant(depth); });
}

// A zone is its IANA id; a fixed offset is the marker "OffsetFromUtc" followed by the id,
// the offset, the name, the abbreviation, the country and the comment.
bool RecordCheck::timeZone()
{
    QByteArray utf16;
    if (!string(&utf16))
        return false;
    const QByteArray marker = QByteArrayLiteral("OffsetFromUtc");
    if (utf16.size() != 2 * marker.size())
        return true;
    const int low = stream.byteOrder() == QDataStream::BigEndian ? 1 : 0;
    for (int i = 0; i < marker.size(); ++i) {
        if (utf16.at(2 * i + low) != marker.at(i) || utf16.at(2 * i + 1 - low) != 0)
            return true;
    }
    return string() && take(4) && string() && string() && take(4) && string();
}

// Date, time and the kind of time; since Qt 5.2 an offset or a zone follows its kind.
bool RecordCheck::dateTime()
{
    const bool qt5 = stream.version() >= QDataStream::Qt_5_0;
    quint64 kind = 0;
    if (!take(qt5 ? 8 : 4) || !take(4) || !number(1, kind))
        return false;
    if (stream.version() < QDataStream::Qt_5_2)
        return true;
    switch (int(kind)) {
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
    const bool doubles = stream.version() >= QDataStream::Qt_4_6 &&
                         stream.floatingPointPrecision() == QDataStream::DoublePrecision;
    switch (type) {
    case QMetaType::UnknownType:
        // Streams before Qt 5.0 follow an invalid variant with a string.
        return stream.version() >= QDataStream::Qt_5_0 || string();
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
        return take(doubles || stream.version() < QDataStream::Qt_4_6 ? 8 : 4);
    case QMetaType::Float:
        return take(doubles ? 8 : 4);
    case QMetaType::QDate:
        return take(stream.version() >= QDataStream::Qt_5_0 ? 8 : 4);
    case QMetaType::QDateTime:
        return dateTime();
    case QMetaType::QColor:
        return take(11); // color model, alpha, red, green, blue, padding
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
    if (stream.version() >= QDataStream::Qt_4_2 && !take(1)) // the null flag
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

namespace {

// Parses `bytes`, checked as one variant record, with the settings of the stream `s`.
QVariant parseCopy(const QByteArray &bytes, const QDataStream &s, bool &ok)
{
    QDataStream copy(bytes);
    copy.setVersion(s.version());
    copy.setByteOrder(s.byteOrder());
    copy.setFloatingPointPrecision(s.floatingPointPrecision());
    QVariant v;
    copy >> v;
    ok = copy.status() == QDataStream::Ok && copy.atEnd();
    return v;
}

// How a record can be checked on this stream: in memory for a buffer, by reading ahead and
// going back on a device that can seek, by copying otherwise.
RecordCheck::Mode checkMode(const QDataStream &s)
{
    const QIODevice *device = s.device();
    if (!device || device->isSequential() || device->isTransactionStarted())
        return RecordCheck::Copy;
    return qobject_cast<const QBuffer *>(device) ? RecordCheck::Memory : RecordCheck::ReadAhead;
}

// Checks the record, then lets Qt read it from where it began; Qt must read exactly the
// bytes that were checked.
QVariant checkedRead(QDataStream &s, RecordCheck::Mode mode, bool &ok)
{
    RecordCheck check(s, mode);
    QIODevice *device = s.device();
    const qint64 start = device ? device->pos() : 0;
    ok = check.variant(0);
    if (!ok)
        return QVariant();
    if (mode == RecordCheck::Copy)
        return parseCopy(check.bytes(), s, ok);
    QVariant v;
    ok = mode == RecordCheck::Memory || device->seek(start);
    if (ok)
        s >> v;
    ok = ok && s.status() == QDataStream::Ok && device->pos() == start + check.checked();
    return v;
}

} // namespace

namespace {

void writeValue(QDataStream &s, const QVariant &v);

bool holdsHash(const QVariant &v)
{
    switch (v.userType()) {
    case QMetaType::QVariantHash:
        return true;
    case QMetaType::QVariantList: {
        const QVariantList list = v.toList();
        return std::any_of(list.cbegin(), list.cend(), holdsHash);
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = v.toMap();
        return std::any_of(map.cbegin(), map.cend(), holdsHash);
    }
    default:
        return false;
    }
}

// The type number and the null flag, as Qt writes them before a container's payload (the
// numbers of lists, maps and hashes are the same in every stream version).
void writeHeader(QDataStream &s, const QVariant &v)
{
    s << quint32(v.userType());
    if (s.version() >= QDataStream::Qt_4_2)
        s << qint8(v.isNull() ? 1 : 0);
}

void writeList(QDataStream &s, const QVariantList &list)
{
    s << quint32(list.size());
    for (const QVariant &item : list)
        writeValue(s, item);
}

// Keys in ascending order; the values of a key that Qt 5's insertMulti repeated in the order
// they were inserted, so that a reader, which inserts them in turn, gives the same value for
// the key.
template <class Map> void writeSortedPairs(QDataStream &s, const Map &map)
{
    QStringList keys = map.keys();
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    s << quint32(map.size());
    std::vector<const QVariant *> values;
    for (const QString &key : qAsConst(keys)) {
        values.clear();
        const auto range = map.equal_range(key);
        for (auto it = range.first; it != range.second; ++it)
            values.push_back(&it.value());
        for (auto it = values.crbegin(); it != values.crend(); ++it) {
            s << key;
            writeValue(s, **it);
        }
    }
}

void writeValue(QDataStream &s, const QVariant &v)
{
    if (!holdsHash(v)) {
        s << v;
        return;
    }
    writeHeader(s, v);
    if (v.userType() == QMetaType::QVariantList)
        writeList(s, v.toList());
    else if (v.userType() == QMetaType::QVariantMap)
        writeSortedPairs(s, v.toMap());
    else
        writeSortedPairs(s, v.toHash());
}

} // namespace

void writeVariant(QDataStream &s, const QVariant &v)
{
    writeValue(s, v);
}

QVariant readVariant(QDataStream &s)
{
    if (s.status() != QDataStream::Ok)
        return QVariant();
    bool ok = s.version() >= QDataStream::Qt_4_0;
    QVariant v = ok ? checkedRead(s, checkMode(s), ok) : QVariant();
    if (!ok) {
        s.setStatus(QDataStream::ReadCorruptData);
        return QVariant();
    }
    repair(v);
    return v;
}

} // namespace kelvora::internal
