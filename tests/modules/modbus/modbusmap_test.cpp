// The register map's saved form, byte for byte, and the maps it refuses.
#include "modbus/mmodbusmap.h"

#include <gtest/gtest.h>

namespace {

// Checks how MModbusMap is written as XML and read back, and which documents and maps it refuses.
// These bytes and the tags that tankMap() sets through code describe the same three tags
// independently, so saving is compared with the text and loading with the tags, and a mistake made
// alike in both directions still shows. The refusal tests give load() a faulty document and check
// the message, and the table-driven ones also that no tags are left. In the saved text the
// attributes stand in alphabetical order, and values left at their defaults are written out too.
const char savedMap[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ModbusMap Name=\"Tank\">\n"
    " <ModbusTag Address=\"0\" ByteOrder=\"BigEndian\" Deadband=\"0.5\" Name=\"Level\" "
    "Offset=\"0\" Scale=\"0.1\" Table=\"HoldingRegister\" Unit=\"1\" ValueType=\"UInt16\" "
    "WordOrder=\"BigEndian\" Writable=\"1\"/>\n"
    " <ModbusTag Address=\"1\" ByteOrder=\"LittleEndian\" Deadband=\"0\" Name=\"Pressure\" "
    "Offset=\"-1.25\" Scale=\"2\" Table=\"InputRegister\" Unit=\"7\" ValueType=\"Float32\" "
    "WordOrder=\"LittleEndian\" Writable=\"0\"/>\n"
    " <ModbusTag Address=\"65535\" ByteOrder=\"BigEndian\" Deadband=\"0\" Name=\"Pump\" "
    "Offset=\"0\" Scale=\"1\" Table=\"Coil\" Unit=\"1\" ValueType=\"Bool\" "
    "WordOrder=\"BigEndian\" Writable=\"1\"/>\n"
    "</ModbusMap>\n";

// Must stay in step with savedMap: a value changed in one has to be changed in the other, or both
// the save and the load test fail.
MModbusMap tankMap()
{
    MModbusMap map;
    map.setName(QStringLiteral("Tank"));
    // Table, address, unit, value type, both orders and the offset are left unset, so the first
    // element of savedMap also pins those defaults: HoldingRegister, 0, 1, UInt16, BigEndian and
    // 0.
    MModbusTag level;
    level.setName(QStringLiteral("Level"));
    level.setScale(0.1);
    level.setDeadband(0.5);
    level.setWritable(true);
    // Differs from a default tag in all but the deadband and the writable flag, so an attribute
    // dropped on saving or loading shows up here.
    MModbusTag pressure;
    pressure.setName(QStringLiteral("Pressure"));
    pressure.setUnitId(7);
    pressure.setTable(MModbusTag::InputRegister);
    pressure.setAddress(1);
    pressure.setValueType(MModbusTag::Float32);
    pressure.setWordOrder(MModbusTag::LittleEndian);
    pressure.setByteOrder(MModbusTag::LittleEndian);
    pressure.setScale(2);
    pressure.setOffset(-1.25);
    MModbusTag pump;
    pump.setName(QStringLiteral("Pump"));
    pump.setTable(MModbusTag::Coil);
    // The last address a table has; a Bool takes one bit, so 65535 still fits.
    pump.setAddress(65535);
    pump.setValueType(MModbusTag::Bool);
    pump.setWritable(true);
    map.setTags({level, pressure, pump});
    return map;
}

// Compares tags pairwise in order, so the same tags in another order count as different. The map
// names are not compared; a caller that cares about them checks them itself.
void expectSameTags(const MModbusMap &a, const MModbusMap &b)
{
    const QVector<MModbusTag> as = a.tags();
    const QVector<MModbusTag> bs = b.tags();
    // Ends the helper on a mismatch, which keeps bs.at(i) within range below; the calling test
    // carries on, as an ASSERT leaves just the function it stands in.
    ASSERT_EQ(as.size(), bs.size());
    for (int i = 0; i < as.size(); ++i) {
        const MModbusTag &x = as.at(i);
        const MModbusTag &y = bs.at(i);
        // Adds the tag's name to a failure message, since the comparisons below read alike for
        // each tag.
        SCOPED_TRACE(x.name().toStdString());
        EXPECT_EQ(x.name(), y.name());
        EXPECT_EQ(x.unitId(), y.unitId());
        EXPECT_EQ(x.table(), y.table());
        EXPECT_EQ(x.address(), y.address());
        EXPECT_EQ(x.valueType(), y.valueType());
        EXPECT_EQ(x.wordOrder(), y.wordOrder());
        EXPECT_EQ(x.byteOrder(), y.byteOrder());
        // Exact comparison of doubles: the text "0.1" has to be read as the very double that the
        // literal 0.1 gives.
        EXPECT_EQ(x.scale(), y.scale());
        EXPECT_EQ(x.offset(), y.offset());
        EXPECT_EQ(x.deadband(), y.deadband());
        EXPECT_EQ(x.isWritable(), y.isWritable());
    }
}

} // namespace

TEST(ModbusMap, SavesTheBytesWrittenByHand)
{
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(tankMap().save(&bytes, &error)) << error.toStdString();
    // Compared as std::string so that a failure prints readable text; a change in indentation,
    // attribute order or number format fails here.
    EXPECT_EQ(bytes.toStdString(), std::string(savedMap));
}

TEST(ModbusMap, LoadsWhatItSaves)
{
    MModbusMap map;
    QString error;
    ASSERT_TRUE(map.load(QByteArray(savedMap), &error)) << error.toStdString();
    EXPECT_EQ(map.name(), QStringLiteral("Tank"));
    expectSameTags(map, tankMap());
}

TEST(ModbusMap, LeftOutAttributesTakeTheDefaults)
{
    MModbusMap map;
    QString error;
    // Unit, both orders, scale, offset, deadband, Writable and the map's name are left out. The
    // wanted tag starts from a default-constructed MModbusTag, so this ties the loader's defaults
    // to the constructor's without spelling out their values.
    ASSERT_TRUE(map.load("<ModbusMap><ModbusTag Name=\"T\" Table=\"HoldingRegister\" "
                         "Address=\"3\" ValueType=\"Int32\"/></ModbusMap>",
                         &error))
        << error.toStdString();
    ASSERT_EQ(map.tags().size(), 1);
    MModbusTag expected;
    expected.setName(QStringLiteral("T"));
    expected.setAddress(3);
    expected.setValueType(MModbusTag::Int32);
    MModbusMap want;
    want.setTags({expected});
    expectSameTags(map, want);
}

// One refused document: `tags` is the XML placed inside the root element, and `message` is the
// whole error text expected. `what` becomes part of the test's name, so it has to be unique and
// made of letters, digits or underscores.
struct BadMap
{
    const char *what;
    const char *tags;
    const char *message;
};

// Test names show the case's name rather than the bytes of the case.
void PrintTo(const BadMap &c, std::ostream *os);
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of BadMap.
void PrintTo(const BadMap &c, std::ostream *os)
{
    *os << c.what;
}

// Holds no state; it exists to hand a BadMap to the test body through GetParam().
class ModbusMapRefusal : public ::testing::TestWithParam<BadMap>
{
};

TEST_P(ModbusMapRefusal, NamesTheTag)
{
    const BadMap &c = GetParam();
    const QByteArray bytes = QByteArray("<ModbusMap Name=\"M\">") + c.tags + "</ModbusMap>";
    MModbusMap map;
    // Filled beforehand so that the final check proves something: a failed load() has to drop the
    // old tags, not merely add none.
    map.setTags(tankMap().tags());
    QString error;
    EXPECT_FALSE(map.load(bytes, &error));
    EXPECT_EQ(error.toStdString(), std::string(c.message));
    EXPECT_TRUE(map.tags().isEmpty());
}

// Takes a string literal, not a variable, because it relies on adjacent literals being joined; two
// uses side by side give two elements.
#define TAG(attrs) "<ModbusTag " attrs "/>"

// Several cases sit right at a limit. In BeyondTable, 'Far' takes registers 65534 and 65535 and
// fits, while 'Farther' would take 65533 to 65536 and is the tag named. In OverlappingWrites, the
// Int32 at 10 also covers 11, where 'B' starts. Adding a length to 2147483647 would overflow a
// 32-bit int, so the LargestInt cases guard the range check against wrapping; 4294967296 already
// fails as an integer. Unknown attributes are listed sorted, Alpha before Zeta, and names are
// case-sensitive: 'name' is reported as unknown, ahead of the missing Name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModbusMapRefusal,
    ::testing::Values(
        BadMap{"UnknownType",
               TAG("Name=\"A\" Table=\"HoldingRegister\" Address=\"0\" ValueType=\"Int128\""),
               "tag 'A': ValueType 'Int128' is unknown"},
        BadMap{"UnknownTable",
               TAG("Name=\"A\" Table=\"Register\" Address=\"0\" ValueType=\"Int16\""),
               "tag 'A': Table 'Register' is unknown"},
        BadMap{"MissingAddress", TAG("Name=\"A\" Table=\"HoldingRegister\" ValueType=\"Int16\""),
               "tag 'A': Address is missing"},
        BadMap{"AddressNotNumber",
               TAG("Name=\"A\" Table=\"Coil\" Address=\"x1\" ValueType=\"Bool\""),
               "tag 'A': Address 'x1' is not an integer"},
        BadMap{"BeyondTable",
               TAG("Name=\"A\" Table=\"HoldingRegister\" Address=\"0\" ValueType=\"Int16\"")
                   TAG("Name=\"Far\" Table=\"HoldingRegister\" Address=\"65534\" "
                       "ValueType=\"Float32\" Writable=\"0\"")
                       TAG("Name=\"Farther\" Table=\"HoldingRegister\" Address=\"65533\" "
                           "ValueType=\"Float64\""),
               "tag 'Farther': address 65533 with 4 register(s) is beyond the table's end (65535)"},
        BadMap{"NegativeAddress",
               TAG("Name=\"A\" Table=\"Coil\" Address=\"-1\" ValueType=\"Bool\""),
               "tag 'A': address -1 with 1 bit(s) is beyond the table's end (65535)"},
        BadMap{"OverlappingWrites",
               TAG("Name=\"A\" Table=\"HoldingRegister\" Address=\"10\" ValueType=\"Int32\" "
                   "Writable=\"1\"") TAG("Name=\"B\" Table=\"HoldingRegister\" Address=\"11\" "
                                         "ValueType=\"Int16\" Writable=\"1\""),
               "tag 'B': writable registers overlap those of tag 'A'"},
        BadMap{"BoolInRegister",
               TAG("Name=\"A\" Table=\"InputRegister\" Address=\"0\" ValueType=\"Bool\""),
               "tag 'A': value type Bool does not fit the table InputRegister"},
        BadMap{"NumberInCoil", TAG("Name=\"A\" Table=\"Coil\" Address=\"0\" ValueType=\"UInt16\""),
               "tag 'A': value type UInt16 does not fit the table Coil"},
        BadMap{"WritableInput",
               TAG("Name=\"A\" Table=\"InputRegister\" Address=\"0\" ValueType=\"Int16\" "
                   "Writable=\"1\""),
               "tag 'A': the table InputRegister cannot be written"},
        BadMap{"ZeroScale",
               TAG("Name=\"A\" Table=\"HoldingRegister\" Address=\"0\" ValueType=\"Int16\" "
                   "Scale=\"0\""),
               "tag 'A': scale must be a finite number other than 0"},
        BadMap{"NegativeDeadband",
               TAG("Name=\"A\" Table=\"HoldingRegister\" Address=\"0\" ValueType=\"Int16\" "
                   "Deadband=\"-1\""),
               "tag 'A': deadband must be a finite number of 0 or more"},
        BadMap{"UnitTooLarge",
               TAG("Name=\"A\" Table=\"HoldingRegister\" Address=\"0\" ValueType=\"Int16\" "
                   "Unit=\"256\""),
               "tag 'A': unit 256 is outside 0 to 255"},
        BadMap{"DuplicateName",
               TAG("Name=\"A\" Table=\"HoldingRegister\" Address=\"0\" ValueType=\"Int16\"")
                   TAG("Name=\"A\" Table=\"HoldingRegister\" Address=\"5\" "
                       "ValueType=\"Int16\""),
               "tag 'A': the name is used by another tag"},
        BadMap{"WritableNotBinary",
               TAG("Name=\"A\" Table=\"HoldingRegister\" Address=\"0\" ValueType=\"Int16\" "
                   "Writable=\"yes\""),
               "tag 'A': Writable 'yes' is neither 0 nor 1"},
        BadMap{"NoName", TAG("Table=\"HoldingRegister\" Address=\"0\" ValueType=\"Int16\""),
               "a ModbusTag element has no Name"},
        BadMap{"LargestIntAddress",
               TAG("Name=\"A\" Table=\"HoldingRegister\" Address=\"2147483647\" "
                   "ValueType=\"UInt16\""),
               "tag 'A': address 2147483647 with 1 register(s) is beyond the table's end "
               "(65535)"},
        BadMap{"LargestIntAddressFloat64",
               TAG("Name=\"A\" Table=\"InputRegister\" Address=\"2147483646\" "
                   "ValueType=\"Float64\""),
               "tag 'A': address 2147483646 with 4 register(s) is beyond the table's end "
               "(65535)"},
        BadMap{"LargestIntAddressWritable",
               TAG("Name=\"A\" Table=\"Coil\" Address=\"2147483647\" ValueType=\"Bool\" "
                   "Writable=\"1\""),
               "tag 'A': address 2147483647 with 1 bit(s) is beyond the table's end (65535)"},
        BadMap{"AddressBeyondInt",
               TAG("Name=\"A\" Table=\"HoldingRegister\" Address=\"4294967296\" "
                   "ValueType=\"UInt16\""),
               "tag 'A': Address '4294967296' is not an integer"},
        BadMap{"MisspeltAttribute",
               TAG("Name=\"A\" Table=\"HoldingRegister\" Address=\"0\" ValueType=\"Int16\" "
                   "Scael=\"0.1\""),
               "line 1: tag 'A': unknown attribute 'Scael'"},
        BadMap{"TwoUnknownAttributes",
               TAG("Name=\"A\" Zeta=\"1\" Table=\"HoldingRegister\" Address=\"0\" "
                   "ValueType=\"Int16\" Alpha=\"2\""),
               "line 1: tag 'A': unknown attributes 'Alpha', 'Zeta'"},
        BadMap{"UnknownAttributeWithoutName",
               TAG("name=\"A\" Table=\"HoldingRegister\" Address=\"0\" ValueType=\"Int16\""),
               "line 1: a ModbusTag element: unknown attribute 'name'"},
        BadMap{
            "UnknownElement",
            TAG("Name=\"A\" Table=\"HoldingRegister\" Address=\"0\" ValueType=\"Int16\"") "<ModbusT"
                                                                                          "g "
                                                                                          "Name="
                                                                                          "\"B\"/>",
            "line 1: an element 'ModbusTg' where only ModbusTag is allowed"}),
    [](const ::testing::TestParamInfo<BadMap> &info) { return std::string(info.param.what); });

TEST(ModbusMap, AnUnknownAttributeIsNamedWithItsLine)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *message;
    };
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a\ncomment -->\n";
    const QByteArray tag = " <ModbusTag Name=\"A\" Table=\"HoldingRegister\" Address=\"0\"\n"
                           "   ValueType=\"Int16\"/>\n";
    const Case cases[] = {
        {"OnTheRoot", head + "<ModbusMap Name=\"M\" Nmae=\"N\">\n" + tag + "</ModbusMap>\n",
         "line 4: ModbusMap: unknown attribute 'Nmae'"},
        {"OnTheThirdTag",
         head + "<ModbusMap Name=\"M\">\n" + tag +
             " <ModbusTag Name=\"B\" Table=\"HoldingRegister\" Address=\"1\" "
             "ValueType=\"Int16\"/>\n"
             " <ModbusTag Name=\"Level\" Table=\"InputRegister\" Address=\"2\"\n"
             "   ValueType=\"UInt16\" Scael=\"0.1\"/>\n</ModbusMap>\n",
         "line 8: tag 'Level': unknown attribute 'Scael'"},
        {"AfterANestedElement",
         head + "<ModbusMap Name=\"M\">\n <ModbusTag Name=\"A\" Table=\"HoldingRegister\" "
                "Address=\"0\" ValueType=\"Int16\"><x/><y/></ModbusTag>\n"
                " <Tag Name=\"B\"/>\n</ModbusMap>\n",
         "line 6: an element 'Tag' where only ModbusTag is allowed"},
    };
    // The checks do not stop the loop, so one failing case leaves the others running; c.what tells
    // them apart.
    for (const Case &c : cases) {
        MModbusMap map;
        QString error;
        EXPECT_FALSE(map.load(c.bytes, &error)) << c.what;
        EXPECT_EQ(error.toStdString(), std::string(c.message)) << c.what;
        // Each document also holds a valid tag 'A', which must not be kept when the document is
        // refused.
        EXPECT_TRUE(map.tags().isEmpty()) << c.what;
    }
}

// 'Whole' covers registers 0 and 1 and is writable, while 'High' reads register 0 and is not. The
// overlap is accepted because two writable tags are needed for a conflict, as in the
// OverlappingWrites case.
TEST(ModbusMap, ReadOnlyTagsMayShareRegisters)
{
    MModbusMap map;
    QString error;
    EXPECT_TRUE(map.load("<ModbusMap>" TAG("Name=\"Whole\" Table=\"HoldingRegister\" "
                                           "Address=\"0\" ValueType=\"UInt32\" Writable=\"1\"")
                             TAG("Name=\"High\" Table=\"HoldingRegister\" Address=\"0\" "
                                 "ValueType=\"UInt16\"") "</ModbusMap>",
                         &error))
        << error.toStdString();
}

TEST(ModbusMap, RefusesAnotherDocumentAndBrokenXml)
{
    MModbusMap map;
    QString error;
    EXPECT_FALSE(map.load("<ColorDecision/>", &error));
    EXPECT_EQ(error.toStdString(), "expected a ModbusMap element, found 'ColorDecision'");
    // A repeated attribute is not well-formed XML, so this fails before the map's own rules
    // matter; a single word of the message is checked rather than its full wording.
    EXPECT_FALSE(map.load("<ModbusMap><ModbusTag Name=\"A\" Name=\"B\"/></ModbusMap>", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("redefined"))) << error.toStdString();
}

TEST(ModbusMap, SaveRefusesAnInvalidMap)
{
    MModbusMap map = tankMap();
    QVector<MModbusTag> tags = map.tags();
    // Changes a copy; the map takes the invalid scale through setTags(), and the refusal comes
    // from save().
    tags[0].setScale(0);
    map.setTags(tags);
    // Old content that a failed save() has to clear, so that a caller cannot mistake it for the
    // saved map.
    QByteArray bytes("old");
    QString error;
    EXPECT_FALSE(map.save(&bytes, &error));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_EQ(error.toStdString(), "tag 'Level': scale must be a finite number other than 0");
}
