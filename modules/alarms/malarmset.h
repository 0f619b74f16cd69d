#ifndef KELVORA_ALARMS_MALARMSET_H
#define KELVORA_ALARMS_MALARMSET_H

#include "alarms/malarmdefinition.h"
#include "kelvora_alarms_export.h"

#include <QByteArray>
#include <QSharedDataPointer>
#include <QString>
#include <QVector>

class QDomElement;

namespace kelvora::alarms {
class SetData;
}

/// The alarm definitions of a plant, in the order an engine reports changes that happen at
/// one moment.
///
/// Saved as an element `<AlarmSet>` with one `<Alarm .../>` child per definition, in list
/// order, with the attributes Name, Field, Kind, Limit, Deadband, OnDelay, OffDelay,
/// Priority, Message, Area and SuppressedBy. On reading, Name, Field, Kind and Limit are
/// required; the others may be left out and take MAlarmDefinition's default. Any other
/// attribute, any attribute on AlarmSet, or any child element but Alarm, is refused by
/// name: a misspelt setting would otherwise silently keep its default.
///
/// A set is valid when every alarm has a name of its own and a field, a finite limit, a
/// finite deadband of 0 or more, delays of 0 or more and a priority of 1 to 4, and no alarm
/// is suppressed by the field it watches. Copies are cheap and independent.
class KELVORA_ALARMS_EXPORT MAlarmSet
{
public:
    /// An empty set.
    MAlarmSet();
    /// A copy of `other`.
    MAlarmSet(const MAlarmSet &other);
    /// Makes this set a copy of `other`.
    MAlarmSet &operator=(const MAlarmSet &other);
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MAlarmSet(MAlarmSet &&other) noexcept;
    /// Takes over `other`, which is left to be assigned to or destroyed only.
    MAlarmSet &operator=(MAlarmSet &&other) noexcept;
    ~MAlarmSet();
    /// Exchanges this set with `other`.
    void swap(MAlarmSet &other) noexcept { d.swap(other.d); }

    /// True when both sets hold equal definitions in the same order.
    bool operator==(const MAlarmSet &other) const;
    /// True when the sets differ.
    bool operator!=(const MAlarmSet &other) const { return !(*this == other); }

    /// The definitions, in the order they are saved and reported.
    QVector<MAlarmDefinition> definitions() const;
    /// Replaces the definitions with `definitions`, in that order. Nothing is checked here:
    /// see validate.
    void setDefinitions(const QVector<MAlarmDefinition> &definitions);
    /// Appends `definition`.
    void append(const MAlarmDefinition &definition);
    /// The number of definitions.
    int count() const;
    /// The position of the alarm named `name`, or -1.
    int indexOf(const QString &name) const;

    /// False, with `error` (when not null) naming the first offending alarm and its
    /// attribute ("alarm 'LevelHigh': Priority 5 is outside 1 to 4"), when the set is not
    /// valid (see above).
    bool validate(QString *error) const;

    /// Replaces the set with the one `element` holds and validates it. On failure the set is
    /// left empty and `error` (when not null) names the alarm and its attribute.
    bool readXml(const QDomElement &element, QString *error);
    /// Appends one "Alarm" child per definition to `element`, every attribute written. Null
    /// `element` does nothing.
    void writeXml(QDomElement *element) const;
    /// "AlarmSet".
    static QString tagName();

    /// Replaces the set with the one saved in `bytes`, parsed with MXmlDocument::Load (and
    /// its limits); false, with `error` naming the place or the alarm and its attribute, for
    /// bytes that hold no valid set. A refusal of an Alarm element starts with its line
    /// ("line 4: alarm 'LevelHigh': unknown attribute 'Limt'").
    bool load(const QByteArray &bytes, QString *error);
    /// The saved form of the set in `bytes`, as MXmlDocument::Save writes it: the same set
    /// gives the same bytes every time. False, with `error`, when the set is not valid or a
    /// text holds a character XML cannot carry.
    bool save(QByteArray *bytes, QString *error) const;

private:
    QSharedDataPointer<kelvora::alarms::SetData> d;
};

Q_DECLARE_SHARED(MAlarmSet)

#endif
