#ifndef KELVORA_ALARMS_MALARMDEFINITION_H
#define KELVORA_ALARMS_MALARMDEFINITION_H

#include "kelvora_alarms_export.h"

#include <QSharedDataPointer>
#include <QString>

namespace kelvora::alarms {
class DefinitionData;
}

/// One configured alarm: which field it watches, the limit it compares the field's value
/// with, and how it is shown and annunciated.
///
/// A high alarm (HighHigh, High) holds while the value is at or above `limit()` and clears
/// once it falls below `limit() - deadband()`; a low one (Low, LowLow) holds at or below
/// `limit()` and clears above `limit() + deadband()`. The condition must hold for
/// `onDelay()` ms before the alarm activates and stay clear for `offDelay()` ms before it
/// clears. The setters take any value; MAlarmSet::validate checks that they make sense.
/// Copies are cheap and independent.
class KELVORA_ALARMS_EXPORT MAlarmDefinition
{
public:
    /// What the alarm compares its value with its limit for.
    enum Kind
    {
        HighHigh, ///< At or above the limit; the second, more urgent high alarm.
        High,     ///< At or above the limit.
        Low,      ///< At or below the limit.
        LowLow,   ///< At or below the limit; the second, more urgent low alarm.
    };

    /// An empty name and field, High, limit 0, deadband 0, no delays, priority 4, no
    /// message, area or suppression field.
    MAlarmDefinition();
    /// A copy of `other`.
    MAlarmDefinition(const MAlarmDefinition &other);
    /// Makes this definition a copy of `other`.
    MAlarmDefinition &operator=(const MAlarmDefinition &other);
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MAlarmDefinition(MAlarmDefinition &&other) noexcept;
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MAlarmDefinition &operator=(MAlarmDefinition &&other) noexcept;
    ~MAlarmDefinition();
    /// Exchanges this definition with `other`.
    void swap(MAlarmDefinition &other) noexcept { d.swap(other.d); }

    /// True when every setting equals that of `other`.
    bool operator==(const MAlarmDefinition &other) const;
    /// True when any setting differs from that of `other`.
    bool operator!=(const MAlarmDefinition &other) const { return !(*this == other); }

    /// The alarm's name, unique in its set (attribute Name).
    QString name() const;
    /// Sets the alarm's name.
    void setName(const QString &name);
    /// The name of the field whose value the alarm watches (attribute Field).
    QString field() const;
    /// Sets the watched field.
    void setField(const QString &field);
    /// What the value is compared with the limit for (attribute Kind).
    Kind kind() const;
    /// Sets what the value is compared with the limit for.
    void setKind(Kind kind);
    /// True for HighHigh and High: the alarm holds at or above its limit.
    bool isHighKind() const;
    /// The limit, in the field's unit (attribute Limit).
    double limit() const;
    /// Sets the limit.
    void setLimit(double limit);
    /// How far past the limit the value must return before the condition clears; 0 or more
    /// (attribute Deadband).
    double deadband() const;
    /// Sets the deadband.
    void setDeadband(double deadband);
    /// The ms the condition must hold before the alarm activates; 0 or more (attribute
    /// OnDelay).
    qint64 onDelay() const;
    /// Sets the on-delay in ms.
    void setOnDelay(qint64 ms);
    /// The ms the condition must stay clear before the alarm clears; 0 or more (attribute
    /// OffDelay).
    qint64 offDelay() const;
    /// Sets the off-delay in ms.
    void setOffDelay(qint64 ms);
    /// The priority, 1 (highest) to 4 (attribute Priority).
    int priority() const;
    /// Sets the priority.
    void setPriority(int priority);
    /// The text an operator reads for the alarm (attribute Message).
    QString message() const;
    /// Sets the message.
    void setMessage(const QString &message);
    /// The plant area the alarm belongs to, for filtering (attribute Area).
    QString area() const;
    /// Sets the area.
    void setArea(const QString &area);
    /// The bool field that suppresses the alarm while it is true; empty for an alarm that is
    /// never suppressed (attribute SuppressedBy).
    QString suppressedBy() const;
    /// Sets the suppression field; empty for none.
    void setSuppressedBy(const QString &field);

    /// The saved name of `kind` ("HighHigh", "High", "Low", "LowLow"); empty for a value that
    /// is none of them.
    static QString kindName(Kind kind);
    /// The kind named `name` as kindName gives it; false, `kind` unchanged, for any other
    /// text or a null `kind`.
    static bool kindFromName(const QString &name, Kind *kind);

private:
    friend class kelvora::alarms::DefinitionData;
    QSharedDataPointer<kelvora::alarms::DefinitionData> d;
};

Q_DECLARE_SHARED(MAlarmDefinition)

#endif
