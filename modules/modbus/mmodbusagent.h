#ifndef KELVORA_MODBUS_MMODBUSAGENT_H
#define KELVORA_MODBUS_MMODBUSAGENT_H

#include "kelvora_modbus_export.h"
#include "modbus/mmodbusmap.h"
#include "modbus/mmodbustagstatus.h"

#include "dataaccess/mdataagent.h"

#include <QObject>
#include <memory>

namespace kelvora::modbus {
class AgentPrivate;
}

/// A data agent for Modbus TCP devices: polls the registers of a register map on a timer,
/// keeps the latest value and quality of every tag, and writes coils and holding registers.
///
/// Everything runs on the event loop of the thread the agent lives in; it starts no thread,
/// and no operation blocks. `Connect("host:port")` opens the link and starts polling; each
/// poll reads the map in as few requests as the protocol allows (tags whose registers touch
/// are read together, up to 125 registers or 2000 bits per request) and `polled()` follows
/// when every request of the poll is answered or failed. A lost link is opened again after
/// a delay that doubles from setReconnectDelay's first value up to its last; meanwhile the
/// tags turn Stale. An exception response marks the tags of its request Bad with the reason.
///
/// A reply is believed only when it answers the request on the wire in every field (its
/// transaction, protocol and unit identifiers, its length, function code and byte count).
/// Anything else, a reply that does not come within `setTimeout`, or bytes the device sends
/// unasked, closes the link, since the stream can no longer be split into frames: the tags
/// turn Stale with the reason ("link lost: timeout after 1000 ms", "link lost: malformed
/// reply: function code 4 answers a request of function code 3") and the link is opened
/// again as after any loss. The socket is read one frame per step of the event loop.
///
/// The data set side: `QueryMeta` lists one field per tag, `QueryData` copies the latest
/// values into record 0 of a set and sets a value's change flag only where it moved beyond
/// its tag's deadband since the value the set holds. A tag whose quality is not Good gives an
/// invalid value (the last good value is its `secondValue`), so a value is never shown as
/// current once its source is gone; `status()` says why. Writes (`UpdateField`, `UpdateData`,
/// `writeValue`) are checked at once, and their outcome arrives as `written()`.
///
/// The map is fixed when the agent is made. Delete the agent through its own type (see
/// MDataAgent), or let its QObject parent do so. A handler of any of its signals may delete
/// it, or call Connect or DisConnect: nothing is emitted once it is gone, and what the socket
/// reports is taken up from the event loop, never from inside the socket's own signals.
//
// MDataAgent's destructor is not virtual by its layout; this class's is, through QObject.
// The warning about the base is answered here as mdataagent.h asks.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class KELVORA_MODBUS_EXPORT MModbusAgent : public QObject, public MDataAgent
{
    Q_OBJECT
public:
    /// An agent for `map`, which must be valid (MModbusMap::validate): an invalid map gives
    /// an agent without tags, and `errorString()` says why.
    explicit MModbusAgent(const MModbusMap &map, QObject *parent = nullptr);
    /// Closes the link. Emits nothing, not even for requests still under way: the host may
    /// be destroying the objects its handlers use.
    ~MModbusAgent() override;

    using MDataAgent::QueryData;
    using MDataAgent::UpdateField;

    /// Opens the link to `sConnection`, "host:port" (a port of 1 to 65535; an IPv6 address in
    /// brackets, "[::1]:502", without a zone), and polls from then on; the link itself comes
    /// up later, as `linkChanged(true, ...)` says, or fails with a reason such as
    /// "connection refused", "host not found" or "timeout after 1000 ms". False, with
    /// `errorString()` naming the text and what is wrong with it, for a text of another form:
    /// a host of more than 253 characters, one with characters other than letters, digits,
    /// '-', '.' and '_', or an unbracketed ':'. An open or opening link is closed
    /// first, with `linkChanged(false, "disconnected")`; false when a handler of it deleted the
    /// agent.
    bool Connect(const QString &sConnection) override;
    /// Closes the link and stops polling and reconnecting; the tags turn Stale. The argument
    /// is ignored.
    bool DisConnect(const QString &sConnection) override;
    /// Replaces the fields of `type` with one field per tag, in map order, limited to the
    /// tags named in `fields` when it is not empty; the type's name is the map's. `sQuery` is
    /// ignored. False, with `errorString()` naming it, for a name in `fields` that is no tag.
    bool QueryMeta(const QString &sQuery, MDataType &type, const QStringList &fields) override;
    /// Writes the latest value of each tag (of those named in `fields`, when not empty) into
    /// record 0 of `set`, appending a field for a tag that the set's data type lacks. A value
    /// that stayed within its tag's deadband of the one the set holds is left as it is, with
    /// its change flag cleared; any other gets its flag set. `sQuery` is ignored. False for a
    /// name in `fields` that is no tag.
    bool QueryData(const QString &sQuery, const QStringList &fields, MDataSet &set) override;
    /// QueryData for every tag.
    bool QueryData(const QString &sQuery, MDataSet &set) override;
    /// Writes every value of record 0 of `set` whose change flag is set, whose field is a tag
    /// and which the host edited: a value QueryData wrote (equal to the `secondValue` it gave
    /// it) is not sent back, so a device's newer value is not overwritten by an older one.
    /// Checks all of them first: when one is refused (see writeValue), none is written and
    /// false is returned.
    bool UpdateData(MDataSet &set) override;
    /// Writes the value of field `nFieldIndex` in record `nObjIndex` of `set` to the tag of
    /// the field's name, as writeValue does.
    bool UpdateField(MDataSet &set, int nFieldIndex, int nObjIndex) override;

    /// Sends the registers that hold `value` for the tag `tag` (engineering value, inverse
    /// scaling, integers rounded). True when the request is on its way; its outcome follows
    /// as `written()`. False, with `errorString()` naming the tag, when the tag is unknown or not
    /// writable, the value is out of the registers' range, or the link is down.
    bool writeValue(const QString &tag, const QVariant &value);

    /// The time between the starts of two polls, in milliseconds (1000 at first). A poll
    /// still running when the next is due makes that one wait for the one after.
    void setPollInterval(int msec);
    /// The time between the starts of two polls, in milliseconds.
    int pollInterval() const;
    /// The wait before reconnecting: `firstMsec` after the link is lost, doubled after each
    /// attempt up to `maxMsec` (500 and 30000 at first), and back to `firstMsec` once the
    /// device answers a read. Values below 1 are taken as 1.
    void setReconnectDelay(int firstMsec, int maxMsec);
    /// How long a request waits for its reply, and opening the link may take, in milliseconds
    /// (1000 at first; values below 1 are taken as 1). A request that is not answered in
    /// time closes the link.
    void setTimeout(int msec);
    /// How long a request waits for its reply, in milliseconds.
    int timeout() const;

    /// The map the agent polls. Tag names are looked up (status, QueryData, writeValue) in an
    /// index the agent builds once, in constant time.
    const MModbusMap &map() const;
    /// The quality, last good value and its time of the tag `tag`; a default status (Bad,
    /// "not read yet") for an unknown name.
    MModbusTagStatus status(const QString &tag) const;
    /// Whether the link is up.
    bool isLinked() const;
    /// The number of read requests each poll sends.
    int requestsPerPoll() const;
    /// Why the last operation that returned false failed.
    QString errorString() const;

signals:
    /// Every request of a poll was answered or failed; QueryData now gives its values.
    void polled();
    /// The link came up (`up` true) or went down, with the reason, for people.
    void linkChanged(bool up, const QString &reason);
    /// A write of `tag` was confirmed by the device (`ok`) or failed, with the reason.
    void written(const QString &tag, bool ok, const QString &error);

private:
    friend class kelvora::modbus::AgentPrivate;
    std::unique_ptr<kelvora::modbus::AgentPrivate> d;
};
#pragma GCC diagnostic pop

#endif
