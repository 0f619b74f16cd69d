// The panel's alarms for its tanks: a definition on a field alone is every tank's, one on a
// tank's field is that tank's alone; a set they make with two alarms of one name is refused.
#include "panel/tankalarms.h"

#include <gtest/gtest.h>

namespace {

MAlarmDefinition definition(const char *name, const char *field, const char *suppressedBy = "")
{
    MAlarmDefinition d;
    d.setName(QLatin1String(name));
    d.setField(QLatin1String(field));
    d.setKind(MAlarmDefinition::High);
    d.setLimit(90);
    d.setPriority(2);
    d.setArea(QStringLiteral("Tank 1"));
    d.setMessage(QStringLiteral("Tank level high"));
    d.setSuppressedBy(QLatin1String(suppressedBy));
    return d;
}

// Each made alarm as "NAME FIELD SUPPRESSEDBY AREA MESSAGE".
QStringList describe(const MAlarmSet &set)
{
    QStringList texts;
    for (const MAlarmDefinition &d : set.definitions())
        texts.append(QStringList({d.name(), d.field(), d.suppressedBy(), d.area(), d.message()})
                         .join(QLatin1Char('|')));
    return texts;
}

TEST(TankAlarms, APatternForEveryTankAndATanksOwnAsItIs)
{
    MAlarmSet set;
    set.append(definition("LevelHigh", "Level", "Draining"));
    set.append(definition("T02-Pressure", "T02.Pressure", "T02.Valve"));
    MAlarmSet made;
    QString error;
    ASSERT_TRUE(
        tankalarms::forTanks(set, {QStringLiteral("T01"), QStringLiteral("T02")}, made, error))
        << qPrintable(error);
    EXPECT_EQ(describe(made),
              QStringList({"T01.LevelHigh|T01.Level|T01.Draining|T01|T01: Tank level high",
                           "T02.LevelHigh|T02.Level|T02.Draining|T02|T02: Tank level high",
                           "T02-Pressure|T02.Pressure|T02.Valve|Tank 1|Tank level high"}));
}

TEST(TankAlarms, TwoAlarmsOfOneNameAreRefused)
{
    MAlarmSet set;
    set.append(definition("LevelHigh", "Level"));
    set.append(definition("T01.LevelHigh", "T01.Level"));
    MAlarmSet made;
    made.append(definition("kept", "Level"));
    QString error;
    EXPECT_FALSE(tankalarms::forTanks(set, {QStringLiteral("T01")}, made, error));
    EXPECT_TRUE(error.contains(QLatin1String("T01.LevelHigh"))) << qPrintable(error);
    EXPECT_EQ(made.count(), 1); // left as it was
}

} // namespace
