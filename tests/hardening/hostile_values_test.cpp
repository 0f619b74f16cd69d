// Hostile variant values, built here, inside every record that carries one: each must end the
// read as damage at once, without allocating what it announces, looping over it or recursing
// into it, and leave the object as its reader promises.
#include "support/streamcases.h"

#include "curve/mfloataxis.h"
#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdataset.h"
#include "datamodel/mdatatype.h"
#include "decision/mcolordecision.h"

#include <functional>
#include <gtest/gtest.h>

using testsupport::StreamBytes;

namespace {

struct HostileValue
{
    const char *name;
    // Appends just the variant to bytes already begun by a carrier, so one value can be placed
    // inside any record.
    std::function<void(StreamBytes &)> bytes;
};

// `depth` lists, each holding the next, around one int.
void nestedLists(StreamBytes &b, int depth)
{
    // Type 9 is a variant list and the count after it is 1. A depth of 2 writes list, 1, list, 1,
    // int 7, which reads as [[7]]. There are no closing marks, so the nesting costs the writer
    // nothing but a few bytes per level.
    for (int i = 0; i < depth; ++i)
        b.var(9, 9).u32(1);
    b.varInt(7);
}

// A value of a type records never hold, stored under the same number by Qt 4 and Qt 5,
// followed by counts a trusting reader would act on.
HostileValue refusedType(const char *name, quint32 type)
{
    // The type is captured by value because the lambda runs long after this call has returned.
    return {name, [type](StreamBytes &b) { b.var(type, type).u32(0x7fffffff).u32(0x10000000); }};
}

std::vector<HostileValue> hostileValues()
{
    // The explicit size of 10 keeps the terminating zero in the array. Qt counts that zero in the
    // length it stores before a type name, so the name must be written with it to look genuine.
    const QByteArray userName("QPolygonF\0", 10);
    // The huge counts are followed by one element at most, so a reader that reserves or loops by
    // the count fails here. The length 0x7ffffffe is even, which keeps it from being refused for
    // the reason the 3-byte string is: UTF-16 text needs two bytes per unit. Seventeen lists is
    // one more than the sixteen accepted in the test further down, and 30000 would exhaust the
    // stack of a reader that recursed without a limit.
    return {
        {"list of 0x10000000 values",
         [](StreamBytes &b) { b.var(9, 9).u32(0x10000000).varInt(1); }},
        {"string list of 0x10000000 strings",
         [](StreamBytes &b) { b.var(11, 11).u32(0x10000000).str(QStringLiteral("a")); }},
        {"map of 0x10000000 entries",
         [](StreamBytes &b) { b.var(8, 8).u32(0x10000000).str(QStringLiteral("a")).varInt(1); }},
        {"hash of 0x10000000 entries",
         [](StreamBytes &b) { b.var(28, 28).u32(0x10000000).str(QStringLiteral("a")).varInt(1); }},
        {"string of 0x7ffffffe bytes",
         [](StreamBytes &b) { b.var(10, 10).u32(0x7ffffffe).i16(65); }},
        {"string of an odd length", [](StreamBytes &b) { b.var(10, 10).u32(3).i16(65).i8(0); }},
        {"byte array of 0x7ffffffe bytes",
         [](StreamBytes &b) { b.var(12, 12).u32(0x7ffffffe).raw("ab"); }},
        {"list inside a list, huge",
         [](StreamBytes &b) { b.var(9, 9).u32(1).var(9, 9).u32(0xffffffffu).varInt(1); }},
        {"17 nested lists", [](StreamBytes &b) { nestedLists(b, 17); }},
        {"30000 nested lists", [](StreamBytes &b) { nestedLists(b, 30000); }},
        refusedType("font", 64),
        refusedType("pixmap", 65),
        refusedType("palette", 68),
        refusedType("image", 70),
        refusedType("polygon", 71),
        refusedType("region", 72),
        refusedType("bitmap", 73),
        refusedType("cursor", 74),
        refusedType("point", 25),
        refusedType("url", 17),
        {"user type by name",
         [userName](StreamBytes &b) {
             b.var(127, 1024).u32(quint32(userName.size())).raw(userName).u32(0x7fffffff);
         }},
        {"Qt 5's float number in a Qt 4 stream, or Qt 4's in a Qt 5 stream",
         [](StreamBytes &b) { b.var(38, 135).f64(1); }},
        {"type number beyond every type", [](StreamBytes &b) { b.var(0xffffffffu, 0xffffffffu); }},
    };
}

// A reader of a record that holds a variant: the record's bytes around a given value, how to
// read it, and what the object must hold afterwards.
struct Carrier
{
    const char *name;
    std::function<void(StreamBytes &, const HostileValue &)> record;
    // An ASSERT inside one of these lambdas returns from that lambda only, so the remaining
    // combinations still run.
    std::function<void(QDataStream *)> readAndCheck;
};

// The five strings are identical, so the check on the name does not depend on which of them it is.
// The bytes after the value are well formed, which means a reader that carried on past the damage
// would find plausible data.
void fieldTypeAround(StreamBytes &b, const HostileValue &v)
{
    b.i8(1).i16(3);
    for (int i = 0; i < 5; ++i)
        b.str(QStringLiteral("f"));
    v.bytes(b);
    b.i16(4).i16(2).str(QStringLiteral("1")).str(QStringLiteral("on"));
}

std::vector<Carrier> carriers()
{
    return {
        {"data object value",
         [](StreamBytes &b, const HostileValue &v) {
             // Id 1, a count of 2, a good value 5, then the hostile one. The read must keep the 5
             // and still end with two fields, the second invalid, so that the fields stay in step
             // with the count.
             b.varInt(1).i16(2).varInt(5);
             v.bytes(b);
         },
         [](QDataStream *s) {
             MDataObject o(nullptr);
             o.ReadData(0, s);
             EXPECT_EQ(o.objId, QVariant(1));
             ASSERT_EQ(o.GetFieldList().size(), 2) << "one value per count, as always";
             EXPECT_EQ(o.FieldAt(0).value, QVariant(5));
             EXPECT_FALSE(o.FieldAt(1).value.isValid());
         }},
        {"data object id",
         [](StreamBytes &b, const HostileValue &v) {
             // With the id damaged, the intact count and the 5 behind it must not be taken up as a
             // valid value. The check accepts an empty field list as well as a list of invalid
             // values.
             v.bytes(b);
             b.i16(1).varInt(5);
         },
         [](QDataStream *s) {
             MDataObject o(nullptr);
             o.ReadData(0, s);
             EXPECT_FALSE(o.objId.isValid());
             for (const MDataFieldValue &value : o.GetFieldList())
                 EXPECT_FALSE(value.value.isValid());
         }},
        {"field type id", fieldTypeAround,
         [](QDataStream *s) {
             MDataFieldType f;
             f.ReadData(0, s);
             EXPECT_TRUE(f.isKey);
             EXPECT_EQ(f.name, QStringLiteral("f"));
             EXPECT_FALSE(f.typeId.isValid());
             EXPECT_EQ(f.enumList.size() % 2, 0);
         }},
        {"data type id",
         [](StreamBytes &b, const HostileValue &v) {
             v.bytes(b);
             b.str(QStringLiteral("Tank")).str(QStringLiteral("Tank")).i16(0).i16(1);
             // The field gets an ordinary int as its id, so the type's own id is the only damage
             // in this record.
             fieldTypeAround(b, {"int", [](StreamBytes &f) { f.varInt(2); }});
         },
         [](QDataStream *s) {
             MDataType t;
             t.ReadData(0, s, true);
             EXPECT_FALSE(t.typeId.isValid());
         }},
        {"field id inside a deep data type",
         [](StreamBytes &b, const HostileValue &v) {
             // The mirror of the case above: the type id is good and must survive as 1, while the
             // damage sits one level down. The field must still exist, with an invalid id.
             b.varInt(1).str(QStringLiteral("Tank")).str(QStringLiteral("Tank")).i16(0).i16(1);
             fieldTypeAround(b, v);
         },
         [](QDataStream *s) {
             MDataType t;
             t.ReadData(0, s, true);
             EXPECT_EQ(t.typeId, QVariant(1));
             ASSERT_EQ(t.FieldNum(), 1);
             EXPECT_FALSE(t.FieldAt(0)->typeId.isValid());
         }},
        {"decision record",
         [](StreamBytes &b, const HostileValue &v) {
             // The end of this record has the shape of a data object: id 1, a count of 1, then the
             // value. Damage that deep must leave the decision with no items, not with a half-read
             // one.
             b.i16(7).str(QStringLiteral("d")).i16(0);
             b.varInt(1).str(QStringLiteral("T")).str(QStringLiteral("T")).i8(1);
             b.varInt(1).i16(1);
             v.bytes(b);
         },
         [](QDataStream *s) {
             MColorDecision d;
             d.ReadData(0, s);
             EXPECT_EQ(d.DecisionNum(), 0);
         }},
        {"value axis data type",
         [](StreamBytes &b, const HostileValue &v) {
             // The leading 5 is the gap count that the check looks for. It is read long before the
             // hostile value near the end, so it has to survive the damage.
             b.i8(5).str(QStringLiteral("#000000")).str(QStringLiteral("m")).str(QString());
             for (int i = 0; i < 8; ++i)
                 b.i8(0);
             for (int i = 0; i < 4; ++i)
                 b.str(QStringLiteral("#000000"));
             for (int i = 0; i < 8; ++i)
                 b.f64(i);
             v.bytes(b);
             b.str(QStringLiteral("T")).str(QStringLiteral("T")).i16(0).i16(0);
         },
         [](QDataStream *s) {
             MFloatAxis a(nullptr);
             a.ReadData(0, s);
             EXPECT_EQ(a.gapNum, 5);
         }},
    };
}

} // namespace

// Each case at each stream version, off each kind of device.
class HostileValues : public testsupport::VersionAndDeviceTest
{
};

// The bytes are rebuilt for each pair because var() takes a Qt 4 and a Qt 5 type number and the
// version decides between them. Any status other than Ok will do, as the values fail in different
// ways.
TEST_P(HostileValues, EndTheReadAsDamageInEveryCarrier)
{
    const int version = this->version();
    for (const Carrier &c : carriers()) {
        for (const HostileValue &v : hostileValues()) {
            SCOPED_TRACE(std::string(c.name) + ": " + v.name);
            StreamBytes b(version);
            c.record(b, v);
            const QDataStream::Status status = read(b.bytes(), c.readAndCheck);
            EXPECT_NE(status, QDataStream::Ok);
        }
    }
}

// The limit refuses nesting beyond it, not the nesting records use.
TEST_P(HostileValues, SixteenNestedListsAreAValue)
{
    const int version = this->version();
    StreamBytes b(version);
    // An id of 1 and a count of one, so the nested lists become field 0.
    b.varInt(1).i16(1);
    nestedLists(b, 16);
    MDataObject o(nullptr);
    bool atEnd = false;
    EXPECT_EQ(read(
                  b.bytes(), [&](QDataStream *s) { o.ReadData(0, s); }, &atEnd),
              QDataStream::Ok);
    // An Ok status alone would not show that the reader stopped in the right place. Reaching the
    // end proves it consumed the record exactly.
    EXPECT_TRUE(atEnd);
    QVariant v = o.FieldAt(0).value;
    int depth = 0;
    // value(0) gives an invalid variant for an empty list instead of failing, so a list that lost
    // its content ends the loop and shows up in the two checks below. Sixteen steps must lead to
    // the 7.
    for (; v.userType() == QMetaType::QVariantList; v = v.toList().value(0))
        ++depth;
    EXPECT_EQ(depth, 16);
    EXPECT_EQ(v, QVariant(7));
}

// A TEST_P body runs only through an instantiation, so without this line neither of the two tests
// above would be executed.
INSTANTIATE_TEST_SUITE_P(VersionsAndDevices, HostileValues, testsupport::versionsAndDevices(),
                         testsupport::versionAndDeviceName);
