/*
 * Pins how a set of alarms is written to XML and read back, with exact bytes and exact error
 * texts. The constant savedTwo and the function twoAlarms describe the same set, one as text and
 * one as code, so saving is compared with the first and loading with the second, and a change to
 * either needs the same change in the other. A table of faulty documents drives the refusals on
 * loading. The last tests turn the names of alarm kinds and alarm states into enum values and
 * back.
 */
#include "alarmtesting.h"

#include <alarms/malarmset.h>

#include <gtest/gtest.h>

namespace {

// Two alarms as saved: every attribute written, in name order, the numbers at their shortest.
const char savedTwo[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<AlarmSet>\n"
    " <Alarm Area=\"Tank 1\" Deadband=\"2.5\" Field=\"Level\" Kind=\"HighHigh\" Limit=\"95\" "
    "Message=\"Level very high &amp; rising &lt;fast>\" Name=\"LevelHighHigh\" "
    "OffDelay=\"2000\" OnDelay=\"1500\" Priority=\"1\" SuppressedBy=\"Draining\"/>\n"
    " <Alarm Area=\"\" Deadband=\"0\" Field=\"Pressure\" Kind=\"LowLow\" Limit=\"0.1\" "
    "Message=\"\" Name=\"PressureLowLow\" OffDelay=\"0\" OnDelay=\"0\" Priority=\"4\" "
    "SuppressedBy=\"\"/>\n"
    "</AlarmSet>\n";

// The second alarm passes only a name, field, kind and limit, so everything else savedTwo shows
// for it (Deadband 0, Priority 4, both delays 0, empty texts) comes from defaults. The first one
// sets every attribute, with & and < in its message to exercise the escaping.
MAlarmSet twoAlarms()
{
    MAlarmDefinition a =
        alarmtesting::alarm(QStringLiteral("LevelHighHigh"), QStringLiteral("Level"),
                            MAlarmDefinition::HighHigh, 95.0, 2.5, 1500, 2000);
    a.setPriority(1);
    a.setMessage(QStringLiteral("Level very high & rising <fast>"));
    a.setArea(QStringLiteral("Tank 1"));
    a.setSuppressedBy(QStringLiteral("Draining"));
    MAlarmSet set;
    set.append(a);
    set.append(alarmtesting::alarm(QStringLiteral("PressureLowLow"), QStringLiteral("Pressure"),
                                   MAlarmDefinition::LowLow, 0.1));
    return set;
}

TEST(AlarmSet, SavesTheBytesWrittenByHand)
{
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(twoAlarms().save(&bytes, &error)) << error.toStdString();
    EXPECT_EQ(bytes.toStdString(), savedTwo);
    // The same byte array is used again, so this also shows that save replaces what it held
    // instead of adding to it. A set without alarms becomes a self-closing root element.
    ASSERT_TRUE(MAlarmSet().save(&bytes, &error));
    EXPECT_EQ(bytes.toStdString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AlarmSet/>\n");
}

TEST(AlarmSet, LoadsTheBytesWrittenByHand)
{
    MAlarmSet set;
    QString error;
    ASSERT_TRUE(set.load(savedTwo, &error)) << error.toStdString();
    // Compares whole sets, so the escaped &amp; and &lt; of the message must have come back as
    // plain characters.
    EXPECT_EQ(set, twoAlarms());
}

TEST(AlarmSet, LeftOutAttributesTakeTheDefaults)
{
    MAlarmSet set;
    QString error;
    // Limit is given with an exponent: -3e2 must be read as -300.
    ASSERT_TRUE(set.load("<AlarmSet><Alarm Name=\"L\" Field=\"Level\" Kind=\"Low\" "
                         "Limit=\"-3e2\"/></AlarmSet>",
                         &error))
        << error.toStdString();
    MAlarmSet expected;
    expected.append(alarmtesting::alarm(QStringLiteral("L"), QStringLiteral("Level"),
                                        MAlarmDefinition::Low, -300.0));
    EXPECT_EQ(set, expected);
    // The comparison above takes its priority from a default as well; the literal 4 pins the value
    // itself.
    EXPECT_EQ(set.definitions().first().priority(), 4);
}

// One faulty document and the error it must give. The name becomes part of the test's name, so
// googletest needs it to be unique and made of letters, digits and underscores.
struct Refusal
{
    const char *name;
    const char *xml;
    // Compared as the beginning of the real message, so a row may stop early where the rest is the
    // XML parser's own wording.
    const char *error;
};

const Refusal refusals[] = {
    {"UnknownAttribute",
     "<AlarmSet>\n<Alarm Name=\"A\" Field=\"v\" Kind=\"High\" Limit=\"1\" Limt=\"2\"/>\n"
     "</AlarmSet>",
     "line 2: alarm 'A': unknown attribute 'Limt'"},
    {"UnknownAttributes",
     "<AlarmSet>\n<Alarm Name=\"A\"\n Zeta=\"1\" Field=\"v\" Kind=\"High\" Limit=\"1\" "
     "Alpha=\"2\"/></AlarmSet>",
     "line 2: alarm 'A': unknown attributes 'Alpha', 'Zeta'"},
    {"AttributeOnTheSet", "<AlarmSet Name=\"x\"/>", "AlarmSet: unknown attribute 'Name'"},
    {"OtherElement",
     "<AlarmSet>\n<Alarm Name=\"A\" Field=\"v\" Kind=\"High\" Limit=\"1\"/>\n<Alert/>\n"
     "</AlarmSet>",
     "line 3: an element 'Alert' where only Alarm is allowed"},
    {"OtherRoot", "<Alarms/>", "expected an AlarmSet element, found 'Alarms'"},
    {"NoName", "<AlarmSet><Alarm Field=\"v\" Kind=\"High\" Limit=\"1\"/></AlarmSet>",
     "line 1: an Alarm element has no Name"},
    {"NoField", "<AlarmSet><Alarm Name=\"A\" Kind=\"High\" Limit=\"1\"/></AlarmSet>",
     "line 1: alarm 'A': Field is missing"},
    {"NoKind", "<AlarmSet><Alarm Name=\"A\" Field=\"v\" Limit=\"1\"/></AlarmSet>",
     "line 1: alarm 'A': Kind is missing"},
    {"BadKind", "<AlarmSet><Alarm Name=\"A\" Field=\"v\" Kind=\"high\" Limit=\"1\"/></AlarmSet>",
     "line 1: alarm 'A': Kind 'high' is none of HighHigh, High, Low, LowLow"},
    {"NoLimit", "<AlarmSet><Alarm Name=\"A\" Field=\"v\" Kind=\"High\"/></AlarmSet>",
     "line 1: alarm 'A': Limit is missing"},
    {"TextLimit",
     "<AlarmSet><Alarm Name=\"A\" Field=\"v\" Kind=\"High\" Limit=\"ten\"/></AlarmSet>",
     "line 1: alarm 'A': Limit 'ten' is not a number"},
    {"InfiniteLimit",
     "<AlarmSet><Alarm Name=\"A\" Field=\"v\" Kind=\"High\" Limit=\"inf\"/></AlarmSet>",
     "line 1: alarm 'A': Limit must be a finite number"},
    {"NegativeDeadband",
     "<AlarmSet><Alarm Name=\"A\" Field=\"v\" Kind=\"High\" Limit=\"1\" Deadband=\"-1\"/>"
     "</AlarmSet>",
     "line 1: alarm 'A': Deadband must be a finite number of 0 or more"},
    {"FractionalDelay",
     "<AlarmSet><Alarm Name=\"A\" Field=\"v\" Kind=\"High\" Limit=\"1\" OnDelay=\"1.5\"/>"
     "</AlarmSet>",
     "line 1: alarm 'A': OnDelay '1.5' is not a whole number of ms"},
    {"NegativeDelay",
     "<AlarmSet><Alarm Name=\"A\" Field=\"v\" Kind=\"High\" Limit=\"1\" OffDelay=\"-5\"/>"
     "</AlarmSet>",
     "line 1: alarm 'A': OffDelay -5 is negative"},
    {"PriorityZero",
     "<AlarmSet><Alarm Name=\"A\" Field=\"v\" Kind=\"High\" Limit=\"1\" Priority=\"0\"/>"
     "</AlarmSet>",
     "line 1: alarm 'A': Priority 0 is outside 1 to 4"},
    {"PriorityFive",
     "<AlarmSet><Alarm Name=\"A\" Field=\"v\" Kind=\"High\" Limit=\"1\" Priority=\"5\"/>"
     "</AlarmSet>",
     "line 1: alarm 'A': Priority 5 is outside 1 to 4"},
    {"SuppressedByItsOwnField",
     "<AlarmSet><Alarm Name=\"A\" Field=\"v\" Kind=\"High\" Limit=\"1\" SuppressedBy=\"v\"/>"
     "</AlarmSet>",
     "line 1: alarm 'A': SuppressedBy names its own Field 'v'"},
    {"SameName",
     "<AlarmSet>\n<Alarm Name=\"A\" Field=\"v\" Kind=\"High\" Limit=\"1\"/>\n"
     "<Alarm Name=\"A\" Field=\"w\" Kind=\"Low\" Limit=\"1\"/>\n</AlarmSet>",
     "line 3: alarm 'A': Name is used by another alarm"},
    {"NotXml", "<AlarmSet>", "line 1, column 10: "},
    {"DocumentType", "<!DOCTYPE AlarmSet><AlarmSet/>", "line 1, column "},
};

// Empty because each test builds its own set; the class only carries the table row.
class AlarmSetRefusal : public testing::TestWithParam<Refusal>
{
};

TEST_P(AlarmSetRefusal, NamesTheAlarmAndTheAttribute)
{
    // Starts with two alarms so that the count of 0 at the end shows that a failed load leaves the
    // set empty, not with its old content.
    MAlarmSet set = twoAlarms();
    QString error;
    EXPECT_FALSE(set.load(GetParam().xml, &error));
    // Cuts the message to the length of the expected text before comparing; the full message is
    // printed on a mismatch.
    EXPECT_EQ(error.left(int(qstrlen(GetParam().error))).toStdString(), GetParam().error)
        << error.toStdString();
    EXPECT_EQ(set.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Xml, AlarmSetRefusal, testing::ValuesIn(refusals),
                         [](const testing::TestParamInfo<Refusal> &info) {
                             // Names each case after its row, such as NoKind, where googletest
                             // would otherwise show the row's index.
                             return std::string(info.param.name);
                         });

TEST(AlarmSet, SaveRefusesAnInvalidSet)
{
    MAlarmSet set = twoAlarms();
    // The set accepts a second alarm of the same name; the rule is checked when saving.
    set.append(set.definitions().first());
    // Filled beforehand to show that a refused save empties the output, so a caller can't take old
    // bytes for the new ones.
    QByteArray bytes = "old";
    QString error;
    EXPECT_FALSE(set.save(&bytes, &error));
    EXPECT_TRUE(bytes.isEmpty());
    // No line number here, unlike the same error from load, since there is no document to point
    // into.
    EXPECT_EQ(error.toStdString(), "alarm 'LevelHighHigh': Name is used by another alarm");
}

TEST(AlarmSet, SaveRefusesAMessageXmlCannotCarry)
{
    MAlarmSet set;
    MAlarmDefinition a =
        alarmtesting::alarm(QStringLiteral("A"), QStringLiteral("v"), MAlarmDefinition::High, 1.0);
    // XML 1.0 has no way to carry the control character 7, not even as a character reference, so
    // escaping can't help and save has to refuse.
    a.setMessage(QStringLiteral("bell \x07"));
    set.append(a);
    QByteArray bytes;
    QString error;
    EXPECT_FALSE(set.save(&bytes, &error));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(AlarmDefinition, KindNamesGoBothWays)
{
    for (auto kind : {MAlarmDefinition::HighHigh, MAlarmDefinition::High, MAlarmDefinition::Low,
                      MAlarmDefinition::LowLow}) {
        MAlarmDefinition::Kind read = MAlarmDefinition::High;
        ASSERT_TRUE(MAlarmDefinition::kindFromName(MAlarmDefinition::kindName(kind), &read));
        EXPECT_EQ(read, kind);
    }
    // A failed lookup must leave the output as it was, so it starts with a value that can be
    // recognised afterwards.
    MAlarmDefinition::Kind kept = MAlarmDefinition::Low;
    EXPECT_FALSE(MAlarmDefinition::kindFromName(QStringLiteral("Medium"), &kept));
    EXPECT_EQ(kept, MAlarmDefinition::Low);
}

TEST(AlarmEvent, StateNamesGoBothWays)
{
    // The position in this list is the state's number in the enum, so the test fixes the order of
    // the enum as well as the names: "shelved" stands at 4 and must be State(4).
    const char *const names[] = {
        "normal",  "unacknowledged", "acknowledged",  "returned-unacknowledged",
        "shelved", "suppressed",     "out-of-service"};
    // The bound must follow the length of the list above when a state is added.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(MAlarmEvent::stateName(MAlarmEvent::State(i)).toStdString(), names[i]);
        MAlarmEvent::State read = MAlarmEvent::Normal;
        ASSERT_TRUE(MAlarmEvent::stateFromName(QLatin1String(names[i]), &read));
        EXPECT_EQ(int(read), i);
    }
    MAlarmEvent::State kept = MAlarmEvent::Shelved;
    EXPECT_FALSE(MAlarmEvent::stateFromName(QStringLiteral("active"), &kept));
    EXPECT_EQ(kept, MAlarmEvent::Shelved);
}

} // namespace
