/*
 * Keeps the latest values of Modbus TCP registers and sends writes back, driven by timers and
 * signals of the event loop. poll sends the requests of the read plan, readFinished decodes each
 * reply into one status per tag, and QueryData copies those statuses into a data set without
 * touching the network. Writes pass prepareWrite, which checks and encodes, then sendWrite, and
 * their outcome arrives in writeFinished. stateChanged polls at once when the link comes up; on
 * loss it turns tags stale and arms the reconnect timer. Map, plan and statuses share tag indices,
 * so the constructor sets them together.
 */
#include "modbus/mmodbusagent.h"

#include "modbuscodec_p.h"
#include "modbusreadplan_p.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdataset.h"

#include <QDataStream>
#include <QModbusDataUnit>
#include <QModbusPdu>
#include <QModbusReply>
#include <QModbusTcpClient>
#include <QTimer>
#include <QUrl>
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

QModbusDataUnit::RegisterType registerType(MModbusTag::Table table)
{
    switch (table) {
    case MModbusTag::Coil:
        return QModbusDataUnit::Coils;
    case MModbusTag::DiscreteInput:
        return QModbusDataUnit::DiscreteInputs;
    case MModbusTag::InputRegister:
        return QModbusDataUnit::InputRegisters;
    case MModbusTag::HoldingRegister:
        break;
    }
    // Holding registers share this return with any value outside the enumeration.
    return QModbusDataUnit::HoldingRegisters;
}

QString exceptionText(QModbusPdu::ExceptionCode code)
{
    switch (code) {
    case QModbusPdu::IllegalFunction:
        return QStringLiteral("illegal function");
    case QModbusPdu::IllegalDataAddress:
        return QStringLiteral("illegal data address");
    case QModbusPdu::IllegalDataValue:
        return QStringLiteral("illegal data value");
    case QModbusPdu::ServerDeviceFailure:
        return QStringLiteral("server device failure");
    case QModbusPdu::Acknowledge:
        return QStringLiteral("acknowledge");
    case QModbusPdu::ServerDeviceBusy:
        return QStringLiteral("server device busy");
    case QModbusPdu::NegativeAcknowledge:
        return QStringLiteral("negative acknowledge");
    case QModbusPdu::MemoryParityError:
        return QStringLiteral("memory parity error");
    case QModbusPdu::GatewayPathUnavailable:
        return QStringLiteral("gateway path unavailable");
    case QModbusPdu::GatewayTargetDeviceFailedToRespond:
        return QStringLiteral("gateway target device failed to respond");
    case QModbusPdu::ExtendedException:
        break;
    }
    return QStringLiteral("unknown exception");
}

// The exception code of `response`, or -1 when it is no exception response. The function code
// is read from the PDU's serialised form: the client keeps a received exception's function
// code in a form outside the range of QModbusPdu::FunctionCode, which the inline accessors
// (isException, exceptionCode) would have to load as that type.
int exceptionCodeOf(const QModbusResponse &response)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << static_cast<const QModbusPdu &>(response);
    const QByteArray data = response.data();
    // A refusal sets the top bit of the function code: function 3 comes back as 0x83, and the
    // first data byte is then the exception code, so 0x83 0x02 gives 2.
    if (bytes.isEmpty() || !(quint8(bytes.at(0)) & QModbusPdu::ExceptionByte) || data.isEmpty())
        return -1;
    return quint8(data.at(0));
}

// The reason a reply failed, for people; `exception` says whether the device refused.
QString replyError(const QModbusReply *reply, bool *exception)
{
    // Only a ProtocolError can carry an exception response; for a timeout or a lost connection the
    // raw result is not looked at.
    const int code =
        reply->error() == QModbusDevice::ProtocolError ? exceptionCodeOf(reply->rawResult()) : -1;
    *exception = code >= 0;
    if (*exception) {
        return QStringLiteral("exception %1 (%2)")
            .arg(QString::number(code), exceptionText(QModbusPdu::ExceptionCode(code)));
    }
    return reply->errorString().isEmpty() ? QStringLiteral("request failed") : reply->errorString();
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
    // Both callers hand the new field straight to AddField.
    auto *f = new MDataFieldType;
    f->name = tag.name;
    f->alias = tag.name;
    f->valueTypeId = valueTypeId(tag);
    f->typeName = metaTypeName(f->valueTypeId);
    // The size is in bytes, two for each register: a tag of two registers gets 4, while a Bool
    // counts as 1.
    f->size = tag.valueType == MModbusTag::Bool ? 1 : 2 * tag.Width();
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

// The agent's state. An index into map.tags is valid for status too, and the plan's requests name
// their tags by the same index.
struct MModbusAgent::Private
{
    MModbusMap map;
    QVector<ReadRequest> plan;
    QVector<MModbusTagStatus> status;
    QModbusTcpClient client;
    QTimer pollTimer;
    QTimer reconnectTimer;
    QString lastError;
    // Replies of the current poll still outstanding, and the poll they belong to: replies of
    // an older poll (one sent before the link was lost) count for nothing.
    int pending = 0;
    quint64 generation = 0;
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

MModbusAgent::MModbusAgent(const MModbusMap &map, QObject *parent) : QObject(parent), d(new Private)
{
    // With an invalid map all three stay empty, so no index can point past a list, and lastError
    // holds the reason.
    if (map.Validate(&d->lastError)) {
        d->map = map;
        d->plan = buildReadPlan(map.tags);
        d->status.resize(map.tags.size());
    }
    d->client.setTimeout(1000);
    // A request that fails is not repeated by the client; the next poll reads the same registers
    // again.
    d->client.setNumberOfRetries(0);
    d->pollTimer.setInterval(1000);
    d->reconnectTimer.setSingleShot(true);
    // A coarse timer may be off by about 5 percent; the precise type keeps the reconnect waits
    // close to the set delays.
    d->reconnectTimer.setTimerType(Qt::PreciseTimer);
    connect(&d->pollTimer, &QTimer::timeout, this, &MModbusAgent::poll);
    connect(&d->reconnectTimer, &QTimer::timeout, this, &MModbusAgent::reconnect);
    connect(&d->client, &QModbusDevice::stateChanged, this,
            [this](QModbusDevice::State state) { stateChanged(int(state)); });
}

MModbusAgent::~MModbusAgent()
{
    // Disconnected first, because closing the device can change its state, and stateChanged would
    // then emit signals and touch the tags of an agent that is being destroyed.
    QObject::disconnect(&d->client, nullptr, this, nullptr);
    d->client.disconnectDevice();
}

bool MModbusAgent::Connect(const QString &sConnection)
{
    // Splitting at the last colon keeps the colons of an IPv6 address in the host: "[::1]:502"
    // gives "[::1]" and 502. An empty host, as in ":502", fails because the colon must not come
    // first.
    const int colon = int(sConnection.lastIndexOf(QLatin1Char(':')));
    bool ok = false;
    const int port = colon > 0 ? sConnection.mid(colon + 1).toInt(&ok) : 0;
    if (!ok || port < 1 || port > 65535) {
        return fail(QStringLiteral("'%1' is not of the form host:port with a port of 1 to 65535")
                        .arg(sConnection));
    }
    // Reached only with a well-formed text, so a refused one leaves the present link as it is.
    DisConnect(QString());
    sourceName = sConnection;
    // An IPv6 address keeps its brackets: the client joins host and port into a URL.
    d->client.setConnectionParameter(QModbusDevice::NetworkAddressParameter,
                                     sConnection.left(colon));
    d->client.setConnectionParameter(QModbusDevice::NetworkPortParameter, port);
    d->wanted = true;
    // Reset after DisConnect, which may itself have set the state to Down; otherwise a failed
    // first attempt would go unreported.
    d->link = Link::Unknown;
    d->delay = d->firstDelay;
    d->pollTimer.start();
    // If the old link is still closing, this does nothing; stateChanged arms the timer once the
    // client is unconnected, since wanted is already set.
    reconnect();
    return true;
}

bool MModbusAgent::DisConnect(const QString &)
{
    // Cleared before the device is closed, so that the state change this causes does not arm the
    // reconnect timer again.
    d->wanted = false;
    d->pollTimer.stop();
    d->reconnectTimer.stop();
    d->client.disconnectDevice();
    // Comes after the close, so a state change handled during it does not leave "link lost" as the
    // reason.
    markAll(MModbusTagStatus::Stale, QStringLiteral("disconnected"));
    return true;
}

bool MModbusAgent::QueryMeta(const QString &, MDataType &type, const QStringList &fields)
{
    QVector<int> tags;
    // The names are checked before the type is cleared, so an unknown name leaves the caller's
    // type untouched.
    if (!selectTags(fields, &tags))
        return false;
    type.ClearFields();
    type.typeName = d->map.name;
    for (int i : qAsConst(tags))
        type.AddField(newField(d->map.tags.at(i)));
    return true;
}

bool MModbusAgent::QueryData(const QString &, const QStringList &fields, MDataSet &set)
{
    QVector<int> tags;
    if (!selectTags(fields, &tags))
        return false;
    MDataType &type = set.DataType();
    const MDataType::LookupBatch batch(type);
    for (int i : qAsConst(tags)) {
        const MModbusTag &tag = d->map.tags.at(i);
        const MModbusTagStatus &s = d->status.at(i);
        int field = type.FieldIndex(tag.name);
        // A tag the set does not know yet gets its field at the end, so the indices of existing
        // fields stay valid.
        if (field < 0) {
            type.AddField(newField(tag));
            field = type.FieldNum() - 1;
        }
        // A value that is not Good is given as invalid, so going stale counts as a change whatever
        // the deadband.
        const QVariant now = s.quality == MModbusTagStatus::Good ? s.value : QVariant();
        MDataObject *record = set.DataNum() > 0 ? set.DataAt(0) : nullptr;
        QVector<MDataFieldValue> *values = record ? &record->GetFieldList() : nullptr;
        // The comparison is with the value in the set, not with the previous reading, so slow
        // drift adds up. With 10.0 held and a deadband of 0.5, a reading of 10.3 leaves 10.0 in
        // place, and a later 10.6 replaces it.
        if (values && field < values->size() &&
            !movedBeyond(values->at(field).value, now, tag.deadband)) {
            (*values)[field].changed = false;
            continue;
        }
        MDataFieldValue v(now);
        // The last good value goes along even when the current one is invalid; UpdateData later
        // compares against it through isEdit.
        v.secondValue = s.value;
        set.SetFieldValueByIndex(v, field, 0);
        // The record is fetched again because `record` is null when the set started empty; this
        // relies on SetFieldValueByIndex having made record 0.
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
        return fail(QStringLiteral("the data set has no record to write"));
    QVector<QPair<int, QVariant>> writes;
    const QVector<MDataFieldValue> &values = record->GetFieldList();
    for (int f = 0; f < values.size(); ++f) {
        const MDataFieldType *field = set.DataType().FieldAt(f);
        // Values without a field, and fields that are no tag of the map, are skipped rather than
        // refused.
        const int tag = field ? d->map.IndexOf(field->name) : -1;
        if (tag >= 0 && values.at(f).changed && isEdit(values.at(f)))
            writes.append(qMakePair(tag, values.at(f).value));
    }
    // Every value is encoded before the first is sent, so a read-only tag or a value out of range
    // stops the whole update with nothing written.
    QVector<QVector<quint16>> words(writes.size());
    for (int k = 0; k < writes.size(); ++k) {
        if (!prepareWrite(writes.at(k).first, writes.at(k).second, &words[k]))
            return false;
    }
    // Sending can still fail, for instance when the link is down. The loop then stops, and
    // requests sent before that point stay on their way.
    for (int k = 0; k < writes.size(); ++k) {
        if (!sendWrite(writes.at(k).first, words.at(k)))
            return false;
    }
    return true;
}

bool MModbusAgent::UpdateField(MDataSet &set, int nFieldIndex, int nObjIndex)
{
    const MDataFieldType *field = set.DataType().FieldAt(nFieldIndex);
    if (!field || nObjIndex < 0 || nObjIndex >= set.DataNum() || !set.DataAt(nObjIndex))
        return fail(QStringLiteral("field %1 of record %2 is not in the data set")
                        .arg(QString::number(nFieldIndex), QString::number(nObjIndex)));
    // The change flag is not consulted here: the value is sent even if QueryData put it there.
    return WriteValue(field->name, set.GetFieldValueByIndex(nFieldIndex, nObjIndex).value);
}

bool MModbusAgent::WriteValue(const QString &tag, const QVariant &value)
{
    const int i = d->map.IndexOf(tag);
    if (i < 0)
        return fail(QStringLiteral("no tag named '%1'").arg(tag));
    QVector<quint16> words;
    return prepareWrite(i, value, &words) && sendWrite(i, words);
}

void MModbusAgent::SetPollInterval(int msec)
{
    // At least 1, because a QTimer with an interval of 0 fires on every pass of the event loop.
    d->pollTimer.setInterval(std::max(msec, 1));
}

int MModbusAgent::PollInterval() const
{
    return d->pollTimer.interval();
}

void MModbusAgent::SetReconnectDelay(int firstMsec, int maxMsec)
{
    d->firstDelay = std::max(firstMsec, 1);
    // A maximum below the first delay is raised to it, so the doubling never shortens the wait. A
    // timer already running keeps its old wait.
    d->maxDelay = std::max(maxMsec, d->firstDelay);
    d->delay = d->firstDelay;
}

void MModbusAgent::SetTimeout(int msec)
{
    d->client.setTimeout(msec);
}

const MModbusMap &MModbusAgent::Map() const
{
    return d->map;
}

MModbusTagStatus MModbusAgent::Status(const QString &tag) const
{
    const int i = d->map.IndexOf(tag);
    // An index found in the map is valid for the status list, as both have the same length. The
    // caller gets a copy that later polls do not change.
    return i >= 0 ? d->status.at(i) : MModbusTagStatus();
}

bool MModbusAgent::IsLinked() const
{
    return d->client.state() == QModbusDevice::ConnectedState;
}

int MModbusAgent::RequestsPerPoll() const
{
    return int(d->plan.size());
}

QString MModbusAgent::LastError() const
{
    // Success does not clear the text, so it is meaningful only right after a call that returned
    // false.
    return d->lastError;
}

void MModbusAgent::poll()
{
    // A poll still running is not overtaken: the tick is dropped, and a slow device does not pile
    // up requests.
    if (d->pending > 0 || d->client.state() != QModbusDevice::ConnectedState || d->plan.isEmpty())
        return;
    // The whole count is set before sending, so a reply that finishes while the loop still runs
    // cannot bring it to 0 early.
    d->pending = int(d->plan.size());
    // Each reply remembers this number. When the link changes, stateChanged raises the counter,
    // and late replies are then freed but neither decoded nor counted.
    const quint64 generation = ++d->generation;
    for (int r = 0; r < d->plan.size(); ++r) {
        const ReadRequest &request = d->plan.at(r);
        QModbusReply *reply = d->client.sendReadRequest(
            QModbusDataUnit(registerType(request.table), request.start, quint16(request.count)),
            request.unitId);
        // No reply object means that no finished signal will come, so the request is settled here
        // and its tags are marked at once.
        if (!reply) {
            for (int tag : request.tags)
                mark(tag, MModbusTagStatus::Stale, d->client.errorString());
            --d->pending;
            continue;
        }
        auto done = [this, r, reply, generation] {
            // deleteLater waits for the event loop, so the reply can still be read below; calling
            // it first also frees replies of an older poll.
            reply->deleteLater();
            if (generation == d->generation) {
                readFinished(r, reply);
                if (--d->pending == 0)
                    emit polled();
            }
        };
        // A reply that has already finished will not emit the signal again, so waiting for it
        // would leave the poll pending.
        if (reply->isFinished())
            done();
        else
            connect(reply, &QModbusReply::finished, this, done);
    }
    if (d->pending == 0 && generation == d->generation)
        emit polled();
}

void MModbusAgent::readFinished(int request, QModbusReply *reply)
{
    const ReadRequest &r = d->plan.at(request);
    if (reply->error() != QModbusDevice::NoError) {
        bool exception = false;
        const QString reason = replyError(reply, &exception);
        // An exception means that the device answered and refused, which makes the tags Bad. Any
        // other failure says nothing about the registers, so the old values merely turn Stale.
        for (int tag : r.tags)
            mark(tag, exception ? MModbusTagStatus::Bad : MModbusTagStatus::Stale, reason);
        return;
    }
    const QModbusDataUnit unit = reply->result();
    const QVector<quint16> values = unit.values();
    // Decoding indexes into the values by address, so a reply with another start or too few values
    // must not get that far.
    if (unit.startAddress() != r.start || values.size() < r.count) {
        for (int tag : r.tags)
            mark(tag, MModbusTagStatus::Stale, QStringLiteral("reply does not match request"));
        return;
    }
    // Only a device that answers ends the backoff: one that takes the connection and drops
    // it at once is not tried again at the first delay each time.
    d->delay = d->firstDelay;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i : r.tags) {
        const MModbusTag &tag = d->map.tags.at(i);
        MModbusTagStatus &s = d->status[i];
        // The tag's offset within the reply is its distance from the request's start: for a
        // request from 100, a tag at 104 is decoded from the fifth value. This relies on the plan
        // keeping each tag inside its request.
        s.value = decodeValue(tag, values.constData() + (tag.address - r.start));
        s.quality = MModbusTagStatus::Good;
        s.lastGood = now;
        s.reason.clear();
    }
}

void MModbusAgent::writeFinished(const QString &tag, QModbusReply *reply)
{
    reply->deleteLater();
    bool exception = false;
    const bool ok = reply->error() == QModbusDevice::NoError;
    // The error text is built only for a failure. The exception flag is required by replyError but
    // not used here.
    emit written(tag, ok, ok ? QString() : replyError(reply, &exception));
}

void MModbusAgent::stateChanged(int state)
{
    if (state == QModbusDevice::ConnectedState) {
        // Without this reset, replies lost with the old link would keep the count above 0, and
        // poll would return early from then on.
        d->pending = 0;
        ++d->generation;
        if (d->link != Link::Up) {
            d->link = Link::Up;
            emit linkChanged(true, QStringLiteral("connected to %1").arg(sourceName));
        }
        // Reads at once instead of leaving the tags stale until the next tick of the poll timer.
        poll();
        return;
    }
    // Connecting and closing are passing states; only a link that is fully down is handled below.
    if (state != QModbusDevice::UnconnectedState)
        return;
    d->pending = 0;
    ++d->generation;
    const QString reason = d->client.error() != QModbusDevice::NoError
                               ? d->client.errorString()
                               : QStringLiteral("connection closed");
    // The tags are marked before linkChanged is emitted, so a slot that calls Status or QueryData
    // already sees them stale.
    markAll(MModbusTagStatus::Stale, QStringLiteral("link lost: %1").arg(reason));
    // Repeated failed attempts stay silent: the host hears of the loss once, until the link has
    // been up or Connect is called again.
    if (d->link != Link::Down) {
        d->link = Link::Down;
        emit linkChanged(false, reason);
    }
    // Tested after the signal, so a slot that calls DisConnect directly prevents the next attempt.
    // The wait is taken before it is doubled: with the defaults 500, 1000, 2000 and so on to
    // 16000, then 30000.
    if (d->wanted) {
        d->reconnectTimer.start(d->delay);
        d->delay = std::min(d->delay * 2, d->maxDelay);
    }
}

void MModbusAgent::reconnect()
{
    // The timer may fire after the situation has changed, so both the host's wish and the client's
    // state are checked again.
    if (d->wanted && d->client.state() == QModbusDevice::UnconnectedState &&
        !d->client.connectDevice()) {
        d->reconnectTimer.start(d->delay);
        d->delay = std::min(d->delay * 2, d->maxDelay);
    }
}

void MModbusAgent::markAll(MModbusTagStatus::Quality quality, const QString &reason)
{
    for (int i = 0; i < d->status.size(); ++i)
        mark(i, quality, reason);
}

// A tag that was never read stays Bad when its source cannot be reached: it has no old value
// to be Stale.
void MModbusAgent::mark(int tag, MModbusTagStatus::Quality quality, const QString &reason)
{
    MModbusTagStatus &s = d->status[tag];
    if (quality == MModbusTagStatus::Stale && !s.lastGood.isValid())
        return;
    // The value and lastGood are left alone, which is how QueryData can still give the last good
    // value as the second one.
    s.quality = quality;
    s.reason = reason;
}

bool MModbusAgent::prepareWrite(int tag, const QVariant &value, QVector<quint16> *words)
{
    // Checks and encodes only; nothing is sent, which lets UpdateData test all its values first.
    // `tag` must be a valid index.
    const MModbusTag &t = d->map.tags.at(tag);
    if (!t.writable)
        return fail(QStringLiteral("tag '%1' is not writable").arg(t.name));
    QString error;
    if (!encodeValue(t, value, words, &error))
        return fail(error);
    return true;
}

bool MModbusAgent::sendWrite(int tag, const QVector<quint16> &words)
{
    const MModbusTag &t = d->map.tags.at(tag);
    // A write is not queued while the link is down: it fails at once, and the caller has to repeat
    // it.
    if (d->client.state() != QModbusDevice::ConnectedState)
        return fail(QStringLiteral("tag '%1' not written: the link is down").arg(t.name));
    QModbusReply *reply = d->client.sendWriteRequest(
        QModbusDataUnit(registerType(t.table), t.address, words), t.unitId);
    if (!reply)
        return fail(
            QStringLiteral("tag '%1' not written: %2").arg(t.name, d->client.errorString()));
    const QString name = t.name;
    // As in poll, a finished reply is handled directly, since its signal has already gone by. In
    // that case written() is emitted before this function returns.
    if (reply->isFinished())
        writeFinished(name, reply);
    else
        connect(reply, &QModbusReply::finished, this,
                [this, name, reply] { writeFinished(name, reply); });
    return true;
}

bool MModbusAgent::fail(const QString &error)
{
    // Returns false so that callers can record the reason and leave in one statement.
    d->lastError = error;
    return false;
}

bool MModbusAgent::selectTags(const QStringList &fields, QVector<int> *tags)
{
    // The result follows the order of `fields`, and a name given twice appears twice; an empty
    // list selects all tags in map order. After a failure `tags` may be partly filled, and the
    // callers do not use it.
    tags->clear();
    if (fields.isEmpty()) {
        for (int i = 0; i < d->map.tags.size(); ++i)
            tags->append(i);
        return true;
    }
    for (const QString &name : fields) {
        const int i = d->map.IndexOf(name);
        if (i < 0)
            return fail(QStringLiteral("no tag named '%1'").arg(name));
        tags->append(i);
    }
    return true;
}
