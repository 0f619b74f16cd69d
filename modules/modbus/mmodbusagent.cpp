#include "modbus/mmodbusagent.h"

#include "mmodbustag_p.h"
#include "mmodbustagstatus_p.h"
#include "modbusclient_p.h"
#include "modbuscodec_p.h"
#include "modbusreadplan_p.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdataset.h"
#include "internal/printabletext_p.h"

#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

using namespace kelvora::modbus;

namespace {

// The last link state told to the host through linkChanged, which is not the client's own state.
// Unknown makes the first outcome after Connect count as a change, whether it is Up or Down.
enum class Link
{
    Unknown,
    Up,
    Down,
};

constexpr int maxHostLength = 253;
constexpr int shownLength = 60;

// `text` as messages show it: as the library shows input texts, and a long text cut short.
QString shownText(const QString &text)
{
    if (text.size() <= shownLength)
        return kelvora::internal::printable(text);
    return kelvora::internal::printable(text.left(shownLength)) +
           QStringLiteral("... (%1 characters)").arg(text.size());
}

bool isHostNameChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
           u == '.' || u == '_';
}

// Why `host`, written without brackets, is no host name or IPv4 address; empty when it is one.
QString hostNameProblem(const QString &host)
{
    if (host.isEmpty())
        return QStringLiteral("the host is empty");
    if (host.size() > maxHostLength) {
        return QStringLiteral("a host of %1 characters is longer than %2")
            .arg(host.size())
            .arg(maxHostLength);
    }
    if (host.contains(QLatin1Char(':')))
        return QStringLiteral("an IPv6 address must be written in brackets");
    for (const QChar c : host) {
        if (!isHostNameChar(c))
            return QStringLiteral("character U+%1 is not allowed in a host")
                .arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return QString();
}

// Why `address` is no IPv6 address without a zone; empty when it is one.
QString ipv6Problem(const QString &address)
{
    QHostAddress parsed;
    if (address.contains(QLatin1Char('%')) || !parsed.setAddress(address) ||
        parsed.protocol() != QAbstractSocket::IPv6Protocol)
        return QStringLiteral("'%1' in brackets is no IPv6 address").arg(shownText(address));
    return QString();
}

// Why `text` is no port of 1 to 65535; empty when it is one.
QString portProblem(const QString &text, quint16 *port)
{
    bool digits = !text.isEmpty() && text.size() <= 5;
    for (const QChar c : text)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const int value = digits ? text.toInt() : 0;
    if (value < 1 || value > 65535)
        return QStringLiteral("the port is not a number of 1 to 65535");
    *port = quint16(value);
    return QString();
}

// The host and port of "host:port" or "[v6]:port"; false, with `error` naming the text and
// what is wrong with it, for any other text.
bool parseEndpoint(const QString &text, QString *host, quint16 *port, QString *error)
{
    QString problem;
    int colon = -1;
    if (text.startsWith(QLatin1Char('['))) {
        const int close = int(text.indexOf(QLatin1Char(']')));
        colon = close + 1;
        if (close < 0)
            problem = QStringLiteral("the bracket is not closed");
        else if (colon >= text.size() || text.at(colon) != QLatin1Char(':'))
            problem = QStringLiteral("no ':' and port after the brackets");
        else
            problem = ipv6Problem(text.mid(1, close - 1));
        *host = text.mid(1, close - 1);
    } else {
        colon = int(text.lastIndexOf(QLatin1Char(':')));
        *host = text.left(colon);
        problem = colon < 0 ? QStringLiteral("there is no port") : hostNameProblem(*host);
    }
    if (problem.isEmpty())
        problem = portProblem(text.mid(colon + 1), port);
    if (problem.isEmpty())
        return true;
    *error = QStringLiteral("'%1' is not of the form host:port with a port of 1 to 65535: %2")
                 .arg(shownText(text), problem);
    return false;
}

QString metaTypeName(int id)
{
    // Must name the types that valueTypeId can return: an id without a case here is labelled
    // double, whatever it is.
    switch (id) {
    case QMetaType::Bool:
        return QStringLiteral("bool");
    case QMetaType::LongLong:
        return QStringLiteral("qlonglong");
    default:
        break;
    }
    return QStringLiteral("double");
}

MDataFieldType *newField(const MModbusTag &tag)
{
    auto *f = new MDataFieldType;
    f->name = tag.name();
    f->alias = tag.name();
    f->valueTypeId = valueTypeId(tag);
    f->typeName = metaTypeName(f->valueTypeId);
    f->size = tag.valueType() == MModbusTag::Bool ? 1 : 2 * tag.width();
    return f;
}

// Whether `now` differs from `before` by more than `deadband` (any change for 0); a value
// turning valid or invalid always counts.
bool movedBeyond(const QVariant &before, const QVariant &now, double deadband)
{
    // Validity is compared first, so a tag that loses its source is reported even if its deadband
    // is huge.
    if (before.isValid() != now.isValid())
        return true;
    if (!now.isValid())
        return false;
    bool okBefore = false;
    bool okNow = false;
    const double a = before.toDouble(&okBefore);
    const double b = now.toDouble(&okNow);
    // A move of exactly the deadband does not count: from 20 to 20.5 with a deadband of 0.5 gives
    // false. Values that do not convert to numbers are compared for plain inequality below.
    if (okBefore && okNow)
        return std::fabs(a - b) > deadband;
    return before != now;
}

// Whether a value flagged as changed in a data set is a host's edit rather than what QueryData
// put there: QueryData keeps the tag's last good value as the second value, which an edit
// either replaces or no longer equals.
bool isEdit(const MDataFieldValue &v)
{
    return !v.secondValue.isValid() || movedBeyond(v.secondValue, v.value, 0.0);
}

} // namespace

namespace kelvora::modbus {

class AgentPrivate
{
public:
    AgentPrivate(MModbusAgent *owner, const MModbusMap &source);

    int indexOf(const QString &name) const { return index.value(name, -1); }
    void poll();
    void replied(qint64 id, const Reply &reply);
    void readFinished(int request, const Reply &reply);
    void linkUp();
    void linkDown(const QString &reason);
    void reconnect();
    void markAll(MModbusTagStatus::Quality quality, const QString &reason);
    void mark(int tag, MModbusTagStatus::Quality quality, const QString &reason);
    bool prepareWrite(int tag, const QVariant &value, QVector<quint16> *words);
    bool sendWrite(int tag, const QVector<quint16> &words);
    bool fail(const QString &error);
    bool selectTags(const QStringList &fields, QVector<int> *chosen);

    MModbusAgent *const q;
    MModbusMap map;
    // The map's tags, taken once: a poll decodes each of them.
    QVector<MModbusTag> tags;
    // The position of each tag by name, built once: hosts look names up per field.
    QHash<QString, int> index;
    QVector<ReadRequest> plan;
    QVector<MModbusTagStatus> status;
    Client client;
    QTimer pollTimer;
    QTimer reconnectTimer;
    QString lastError;
    QString host;
    quint16 port = 0;
    // The read requests of the current poll still unanswered, by the client's id and with
    // their place in the plan; the client drops them all when the link goes down.
    QHash<qint64, int> reads;
    // The writes still unanswered, by the client's id, with their tag's name.
    QHash<qint64, QString> writes;
    // Whether the host wants a link: set by Connect, cleared by DisConnect. Reconnecting depends
    // on it, so a close the host asked for is not undone.
    bool wanted = false;
    Link link = Link::Unknown;
    // The wait before the first new attempt and the longest wait; SetReconnectDelay keeps maxDelay
    // at or above firstDelay.
    int firstDelay = 500;
    int maxDelay = 30000;
    // The wait the next attempt will use. It doubles each time the timer is armed, up to maxDelay,
    // and returns to firstDelay on a matching read reply or a new Connect.
    int delay = 500;
};

AgentPrivate::AgentPrivate(MModbusAgent *owner, const MModbusMap &source) : q(owner)
{
    if (!source.validate(&lastError))
        return;
    map = source;
    tags = map.tags();
    plan = buildReadPlan(tags);
    status.resize(tags.size());
    index.reserve(int(tags.size()));
    for (int i = 0; i < tags.size(); ++i)
        index.insert(TagData::of(tags.at(i)).name, i);
}

} // namespace kelvora::modbus

MModbusAgent::MModbusAgent(const MModbusMap &map, QObject *parent)
    : QObject(parent), d(new AgentPrivate(this, map))
{
    d->client.setTimeout(1000);
    d->pollTimer.setInterval(1000);
    d->reconnectTimer.setSingleShot(true);
    d->reconnectTimer.setTimerType(Qt::PreciseTimer);
    AgentPrivate *p = d.get();
    connect(&d->pollTimer, &QTimer::timeout, this, [p] { p->poll(); });
    connect(&d->reconnectTimer, &QTimer::timeout, this, [p] { p->reconnect(); });
    connect(&d->client, &Client::linkUp, this, [p] { p->linkUp(); });
    connect(&d->client, &Client::linkDown, this,
            [p](const QString &reason) { p->linkDown(reason); });
    connect(&d->client, &Client::replied, this,
            [p](qint64 id, const Reply &reply) { p->replied(id, reply); });
}

// The host may be tearing down the objects its handlers use: nothing is emitted from here on.
MModbusAgent::~MModbusAgent()
{
    QObject::disconnect(&d->client, nullptr, this, nullptr);
    blockSignals(true);
    d->pollTimer.stop();
    d->reconnectTimer.stop();
}

bool MModbusAgent::Connect(const QString &sConnection)
{
    QString host;
    quint16 port = 0;
    QString error;
    if (!parseEndpoint(sConnection, &host, &port, &error))
        return d->fail(error);
    const QPointer<MModbusAgent> alive(this);
    if (d->wanted)
        DisConnect(QString());
    if (alive.isNull())
        return false;
    sourceName = sConnection;
    d->host = host;
    d->port = port;
    d->wanted = true;
    d->link = Link::Unknown;
    d->delay = d->firstDelay;
    d->pollTimer.start();
    d->reconnect();
    return true;
}

bool MModbusAgent::DisConnect(const QString &)
{
    d->wanted = false;
    d->pollTimer.stop();
    d->reconnectTimer.stop();
    const QPointer<MModbusAgent> alive(this);
    d->client.close(QStringLiteral("disconnected"));
    if (!alive.isNull())
        d->markAll(MModbusTagStatus::Stale, QStringLiteral("disconnected"));
    return true;
}

bool MModbusAgent::QueryMeta(const QString &, MDataType &type, const QStringList &fields)
{
    QVector<int> tags;
    if (!d->selectTags(fields, &tags))
        return false;
    type.ClearFields();
    type.typeName = d->map.name();
    for (int i : qAsConst(tags))
        type.AddField(newField(d->tags.at(i)));
    return true;
}

bool MModbusAgent::QueryData(const QString &, const QStringList &fields, MDataSet &set)
{
    QVector<int> tags;
    if (!d->selectTags(fields, &tags))
        return false;
    MDataType &type = set.DataType();
    const MDataType::LookupBatch batch(type);
    for (int i : qAsConst(tags)) {
        const TagData &tag = TagData::of(d->tags.at(i));
        const TagStatusData &s = TagStatusData::of(d->status.at(i));
        int field = type.FieldIndex(tag.name);
        if (field < 0) {
            type.AddField(newField(d->tags.at(i)));
            field = type.FieldNum() - 1;
        }
        const QVariant now = s.quality == MModbusTagStatus::Good ? s.value : QVariant();
        MDataObject *record = set.DataNum() > 0 ? set.DataAt(0) : nullptr;
        QVector<MDataFieldValue> *values = record ? &record->GetFieldList() : nullptr;
        if (values && field < values->size() &&
            !movedBeyond(values->at(field).value, now, tag.deadband)) {
            (*values)[field].changed = false;
            continue;
        }
        MDataFieldValue v(now);
        v.secondValue = s.value;
        set.SetFieldValueByIndex(v, field, 0);
        set.DataAt(0)->GetFieldList()[field].changed = true;
    }
    return true;
}

bool MModbusAgent::QueryData(const QString &sQuery, MDataSet &set)
{
    return QueryData(sQuery, QStringList(), set);
}

bool MModbusAgent::UpdateData(MDataSet &set)
{
    MDataObject *record = set.DataNum() > 0 ? set.DataAt(0) : nullptr;
    if (!record)
        return d->fail(QStringLiteral("the data set has no record to write"));
    QVector<QPair<int, QVariant>> writes;
    const QVector<MDataFieldValue> &values = record->GetFieldList();
    for (int f = 0; f < values.size(); ++f) {
        const MDataFieldType *field = set.DataType().FieldAt(f);
        const int tag = field ? d->indexOf(field->name) : -1;
        if (tag >= 0 && values.at(f).changed && isEdit(values.at(f)))
            writes.append(qMakePair(tag, values.at(f).value));
    }
    QVector<QVector<quint16>> words(writes.size());
    for (int k = 0; k < writes.size(); ++k) {
        if (!d->prepareWrite(writes.at(k).first, writes.at(k).second, &words[k]))
            return false;
    }
    for (int k = 0; k < writes.size(); ++k) {
        if (!d->sendWrite(writes.at(k).first, words.at(k)))
            return false;
    }
    return true;
}

bool MModbusAgent::UpdateField(MDataSet &set, int nFieldIndex, int nObjIndex)
{
    const MDataFieldType *field = set.DataType().FieldAt(nFieldIndex);
    if (!field || nObjIndex < 0 || nObjIndex >= set.DataNum() || !set.DataAt(nObjIndex))
        return d->fail(QStringLiteral("field %1 of record %2 is not in the data set")
                           .arg(QString::number(nFieldIndex), QString::number(nObjIndex)));
    return writeValue(field->name, set.GetFieldValueByIndex(nFieldIndex, nObjIndex).value);
}

bool MModbusAgent::writeValue(const QString &tag, const QVariant &value)
{
    const int i = d->indexOf(tag);
    if (i < 0)
        return d->fail(QStringLiteral("no tag named '%1'").arg(tag));
    QVector<quint16> words;
    return d->prepareWrite(i, value, &words) && d->sendWrite(i, words);
}

void MModbusAgent::setPollInterval(int msec)
{
    d->pollTimer.setInterval(std::max(msec, 1));
}

int MModbusAgent::pollInterval() const
{
    return d->pollTimer.interval();
}

void MModbusAgent::setReconnectDelay(int firstMsec, int maxMsec)
{
    d->firstDelay = std::max(firstMsec, 1);
    d->maxDelay = std::max(maxMsec, d->firstDelay);
    d->delay = d->firstDelay;
}

void MModbusAgent::setTimeout(int msec)
{
    d->client.setTimeout(msec);
}

int MModbusAgent::timeout() const
{
    return d->client.timeout();
}

const MModbusMap &MModbusAgent::map() const
{
    return d->map;
}

MModbusTagStatus MModbusAgent::status(const QString &tag) const
{
    const int i = d->indexOf(tag);
    return i >= 0 ? d->status.at(i) : MModbusTagStatus();
}

bool MModbusAgent::isLinked() const
{
    return d->client.isOpen();
}

int MModbusAgent::requestsPerPoll() const
{
    return int(d->plan.size());
}

QString MModbusAgent::errorString() const
{
    return d->lastError;
}

void AgentPrivate::poll()
{
    if (!reads.isEmpty() || !client.isOpen() || plan.isEmpty())
        return;
    for (int r = 0; r < plan.size(); ++r) {
        const ReadRequest &request = plan.at(r);
        const qint64 id = client.read(request.unitId, request.table, request.start, request.count);
        if (id < 0) {
            reads.clear();
            return;
        }
        reads.insert(id, r);
    }
}

void AgentPrivate::replied(qint64 id, const Reply &reply)
{
    const auto write = writes.find(id);
    if (write != writes.end()) {
        const QString tag = write.value();
        writes.erase(write);
        emit q->written(tag, reply.ok, reply.reason);
        return;
    }
    const auto read = reads.find(id);
    if (read == reads.end())
        return;
    const int request = read.value();
    reads.erase(read);
    readFinished(request, reply);
    if (reads.isEmpty())
        emit q->polled();
}

void AgentPrivate::readFinished(int request, const Reply &reply)
{
    const ReadRequest &r = plan.at(request);
    if (!reply.ok || reply.values.size() != r.count) {
        const auto quality =
            reply.exceptionCode >= 0 ? MModbusTagStatus::Bad : MModbusTagStatus::Stale;
        for (int tag : r.tags)
            mark(tag, quality, reply.reason);
        return;
    }
    // Only a device that answers ends the backoff: one that takes the connection and drops
    // it at once is not tried again at the first delay each time.
    delay = firstDelay;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i : r.tags) {
        const MModbusTag &tag = tags.at(i);
        TagStatusData &s = TagStatusData::edit(status[i]);
        s.value = decodeValue(tag, reply.values.constData() + (TagData::of(tag).address - r.start));
        s.quality = MModbusTagStatus::Good;
        s.lastGood = now;
        s.reason.clear();
    }
}

// The first poll of a link starts at once, unless a handler of linkChanged deleted the agent.
void AgentPrivate::linkUp()
{
    if (link != Link::Up) {
        link = Link::Up;
        const QPointer<MModbusAgent> alive(q);
        emit q->linkChanged(true, QStringLiteral("connected to %1").arg(q->sourceName));
        if (alive.isNull())
            return;
    }
    poll();
}

// Every request still unanswered is gone with the link: reads leave their tags Stale, writes
// are reported failed. The agent's state is settled before the first signal, since a handler
// may disconnect or connect it again.
void AgentPrivate::linkDown(const QString &reason)
{
    const bool polling = !reads.isEmpty();
    reads.clear();
    const QHash<qint64, QString> pending = writes;
    writes.clear();
    const QString lost = QStringLiteral("link lost: %1").arg(reason);
    markAll(MModbusTagStatus::Stale, lost);
    const bool changed = link != Link::Down;
    link = Link::Down;
    if (wanted) {
        reconnectTimer.start(delay);
        delay = delay > maxDelay / 2 ? maxDelay : delay * 2;
    }
    const QPointer<MModbusAgent> alive(q);
    for (const QString &tag : pending) {
        if (!alive.isNull())
            emit q->written(tag, false, lost);
    }
    if (changed && !alive.isNull())
        emit q->linkChanged(false, reason);
    if (polling && !alive.isNull())
        emit q->polled();
}

void AgentPrivate::reconnect()
{
    if (wanted && !client.isOpen())
        client.open(host, port);
}

void AgentPrivate::markAll(MModbusTagStatus::Quality quality, const QString &reason)
{
    for (int i = 0; i < status.size(); ++i)
        mark(i, quality, reason);
}

// A tag that was never read stays Bad when its source cannot be reached: it has no old value
// to be Stale. Its reason still says why it is not read.
void AgentPrivate::mark(int tag, MModbusTagStatus::Quality quality, const QString &reason)
{
    TagStatusData &s = TagStatusData::edit(status[tag]);
    s.quality = quality == MModbusTagStatus::Stale && !s.lastGood.isValid() ? MModbusTagStatus::Bad
                                                                            : quality;
    s.reason = reason;
}

bool AgentPrivate::prepareWrite(int tag, const QVariant &value, QVector<quint16> *words)
{
    const MModbusTag &t = tags.at(tag);
    if (!t.isWritable())
        return fail(QStringLiteral("tag '%1' is not writable").arg(t.name()));
    QString error;
    if (!encodeValue(t, value, words, &error))
        return fail(error);
    return true;
}

bool AgentPrivate::sendWrite(int tag, const QVector<quint16> &words)
{
    const MModbusTag &t = tags.at(tag);
    const qint64 id = client.write(t.unitId(), t.table(), t.address(), words);
    if (id < 0)
        return fail(QStringLiteral("tag '%1' not written: the link is down").arg(t.name()));
    writes.insert(id, t.name());
    return true;
}

bool AgentPrivate::fail(const QString &error)
{
    lastError = error;
    return false;
}

bool AgentPrivate::selectTags(const QStringList &fields, QVector<int> *chosen)
{
    chosen->clear();
    if (fields.isEmpty()) {
        for (int i = 0; i < tags.size(); ++i)
            chosen->append(i);
        return true;
    }
    for (const QString &name : fields) {
        const int i = indexOf(name);
        if (i < 0)
            return fail(QStringLiteral("no tag named '%1'").arg(name));
        chosen->append(i);
    }
    return true;
}
