// Every value type a stream record may hold, as hand-written bytes at both stream versions:
// a record holding the value reads it as Qt does and writes the same bytes again; every
// shorter prefix of the value reads as damage.
#include "support/datamodelsamples.h"
#include "support/streamcases.h"

#include <QColor>
#include <QDateTime>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>

using testsupport::StreamBytes;

namespace {

// Checks how MDataObject reads and writes typed values in a QDataStream. Each case pairs bytes
// built with StreamBytes and the QVariant they must give; recordOf puts a record's id and field
// count in front. The first test reads the record, compares the value with the table and with
// QVariant's own operator>>, then writes it back and compares bytes. The second cuts the same
// records short at each length past the header, and the third writes a hash with a repeated key
// twice to show that the order is stable. Version and device come from the test parameter.
struct ValueCase
{
    const char *name;
    std::function<void(StreamBytes &)> bytes; // the value's variant record
    QVariant expected;
    // Bytes written back when they differ from what was read (Qt 4.8 streams keep no offset).
    std::function<void(StreamBytes &)> rewritten;
    // The value at stream versions before Qt 5.0, when it differs.
    QVariant expectedQt4 = QVariant();
    // The other bytes a map may be written as: Qt 5 writes a map from its last key and Qt 6
    // from its first, so a written map is either form.
    std::function<void(StreamBytes &)> keysInOrder = {};
};

// The text "UTC+07" as a QString.
StreamBytes &utc7(StreamBytes &b)
{
    // Returns the buffer it was given, so that calls chain and nest: utc7(utc7(b)) appends the
    // text twice.
    return b.str(QStringLiteral("UTC+07"));
}

std::vector<ValueCase> valueCases()
{
    const QDate date(2020, 1, 2); // Julian day 2458851, 0x2584e3
    const QTime time(1, 2, 3);    // 3723000 ms, 0x38cef8
    // From Qt 5.0 on a QDate is streamed as a 64-bit day number, most significant bytes first, so
    // the upper 32 bits come first and are zero here; before that it is 32 bits alone.
    auto dateBytes = [](StreamBytes &b) {
        if (b.version() >= QDataStream::Qt_5_0)
            b.i32(0);
        b.i32(0x2584e3);
    };
    auto qt5Only = [](StreamBytes &b) { return b.version() >= QDataStream::Qt_5_0; };
    return {
        {"invalid", [](StreamBytes &b) { b.varInvalid(); }, QVariant(), {}},
        {"bool", [](StreamBytes &b) { b.varBool(true); }, QVariant(true), {}},
        {"int", [](StreamBytes &b) { b.varInt(-2); }, QVariant(-2), {}},
        {"uint", [](StreamBytes &b) { b.var(3, 3).u32(0xfffffffeu); }, QVariant(0xfffffffeu), {}},
        {"long long",
         [](StreamBytes &b) { b.varLongLong(-(qint64(1) << 40)); },
         QVariant(-(qlonglong(1) << 40)),
         {}},
        {"unsigned long long",
         [](StreamBytes &b) { b.var(5, 5).i64(-1); },
         QVariant(~qulonglong(0)),
         {}},
        {"double", [](StreamBytes &b) { b.varDouble(2.5); }, QVariant(2.5), {}},
        {"float, as a double",
         [](StreamBytes &b) { b.var(135, 38).f64(1.5); },
         QVariant::fromValue(1.5f),
         {}},
        {"long, as 64 bits",
         [](StreamBytes &b) { b.var(129, 32).i64(-2); },
         QVariant::fromValue(long(-2)),
         {}},
        {"unsigned long, as 64 bits",
         [](StreamBytes &b) { b.var(132, 35).i64(3); },
         QVariant::fromValue(3ul),
         {}},
        {"short",
         [](StreamBytes &b) { b.var(130, 33).i16(-2); },
         QVariant::fromValue(short(-2)),
         {}},
        {"unsigned short",
         [](StreamBytes &b) { b.var(133, 36).i16(0xfffe); },
         QVariant::fromValue(ushort(0xfffe)),
         {}},
        {"char", [](StreamBytes &b) { b.var(131, 34).i8(65); }, QVariant::fromValue(char(65)), {}},
        {"signed char",
         [](StreamBytes &b) { b.var(137, 40).i8(-3); },
         QVariant::fromValue(static_cast<signed char>(-3)),
         {}},
        {"unsigned char",
         [](StreamBytes &b) { b.var(134, 37).i8(200); },
         QVariant::fromValue(static_cast<unsigned char>(200)),
         {}},
        {"QChar", [](StreamBytes &b) { b.var(7, 7).i16(0x41); }, QVariant(QChar(0x41)), {}},
        {"string",
         [](StreamBytes &b) { b.varString(QStringLiteral("Tank")); },
         QVariant(QStringLiteral("Tank")),
         {}},
        {"null string, null flag set",
         [](StreamBytes &b) { b.var(10, 10, true).nullStr(); },
         QVariant(QString()),
         {}},
        {"string list",
         [](StreamBytes &b) { b.var(11, 11).u32(2).str(QStringLiteral("a")).nullStr(); },
         QVariant(QStringList{QStringLiteral("a"), QString()}),
         {}},
        {"byte array",
         [](StreamBytes &b) { b.var(12, 12).u32(2).raw("ab"); },
         QVariant(QByteArray("ab")),
         {}},
        {"null byte array",
         [](StreamBytes &b) { b.var(12, 12).u32(0xffffffffu); },
         QVariant(QByteArray()),
         {}},
        {"date", [=](StreamBytes &b) { dateBytes(b.var(14, 14)); }, QVariant(date), {}},
        {"time", [](StreamBytes &b) { b.var(15, 15).u32(0x38cef8); }, QVariant(time), {}},
        {"date-time in UTC",
         [=](StreamBytes &b) {
             dateBytes(b.var(16, 16));
             // The byte after the time says how it is to be taken, and its numbering changed: UTC
             // is 1 from Qt 5.0 on and 2 before. The same 2 means a fixed offset in the newer
             // streams, so the byte can't be read without the version.
             b.u32(0x38cef8).i8(qt5Only(b) ? 1 : 2);
         },
         QVariant(QDateTime(date, time, Qt::UTC)),
         {}},
        {"date-time at an offset",
         [=](StreamBytes &b) {
             dateBytes(b.var(16, 16));
             b.u32(0x38cef8);
             // The newer form appends the offset in seconds, 3600 for one hour. The older has its
             // own number for an offset, 3, but nothing after it, so the value falls back to UTC.
             if (qt5Only(b))
                 b.i8(2).i32(3600);
             else
                 b.i8(3); // Qt 4.8 kept the offset out of the stream: read as UTC
         },
         QVariant(QDateTime(date, time, Qt::OffsetFromUTC, 3600)),
         [=](StreamBytes &b) {
             dateBytes(b.var(16, 16));
             b.u32(0x38cef8);
             // Having been read as UTC, the older value is written with 2, the number for UTC, and
             // no longer with 3. The newer branch repeats the bytes that were read.
             if (qt5Only(b))
                 b.i8(2).i32(3600);
             else
                 b.i8(2);
         },
         QVariant(QDateTime(date, time, Qt::UTC))},
        {"date-time in a fixed-offset zone",
         [=](StreamBytes &b) {
             dateBytes(b.var(16, 16));
             b.u32(0x38cef8);
             if (!qt5Only(b)) {
                 b.i8(2); // streams before Qt 5.2 carry no zone
                 return;
             }
             // The marker text comes first, then the id and the offset in seconds, 7 * 3600 =
             // 25200. The nested call writes its inner text first, so four equal texts appear in
             // all: one before the offset, two between the numbers and one at the end. One text
             // less would shift all that follows.
             b.i8(3).str(QStringLiteral("OffsetFromUtc"));
             utc7(b).i32(25200);
             utc7(utc7(b)).i32(0);
             utc7(b);
         },
         QVariant(QDateTime(date, time, QTimeZone(25200))),
         {},
         QVariant(QDateTime(date, time, Qt::UTC))},
        {"color",
         [](StreamBytes &b) {
             // Each 8-bit component is widened to 16 bits by repeating its byte, n * 0x101: alpha
             // 4 becomes 0x404. Alpha comes first in the stream though it is the last argument of
             // QColor.
             b.var(67, 67).i8(1).i16(0x404).i16(0x101).i16(0x202).i16(0x303).i16(0);
         },
         QVariant(QColor(1, 2, 3, 4)),
         {}},
        {"list",
         [](StreamBytes &b) {
             b.var(9, 9).u32(2).varInt(1);
             b.varString(QStringLiteral("x"));
         },
         QVariant(QVariantList{1, QStringLiteral("x")}),
         {}},
        {"nested list, null flag set",
         [](StreamBytes &b) { b.var(9, 9, true).u32(1).var(9, 9).u32(1).varInt(1); },
         QVariant(QVariantList{QVariant(QVariantList{1})}),
         {}},
        {"map, written from its last key",
         [](StreamBytes &b) {
             // Keys are bare strings and values whole variants. Here "b" comes before "a"; the
             // last function of the entry gives the same pairs the other way round, and the test
             // accepts either.
             b.var(8, 8).u32(2).str(QStringLiteral("b")).varString(QStringLiteral("x"));
             b.str(QStringLiteral("a")).varInt(1);
         },
         QVariant(
             QVariantMap{{QStringLiteral("a"), 1}, {QStringLiteral("b"), QStringLiteral("x")}}),
         {},
         QVariant(),
         [](StreamBytes &b) {
             b.var(8, 8).u32(2).str(QStringLiteral("a")).varInt(1);
             b.str(QStringLiteral("b")).varString(QStringLiteral("x"));
         }},
        {"hash",
         [](StreamBytes &b) { b.var(28, 28).u32(1).str(QStringLiteral("a")).varInt(1); },
         QVariant(QVariantHash{{QStringLiteral("a"), 1}}),
         {}},
        {"hash, written in the order of its keys",
         [](StreamBytes &b) {
             // Read as c, a, b and due to be written as a, b, c. A QHash has no order of its own,
             // so without sorting the bytes could change from one run to the next.
             b.var(28, 28).u32(3).str(QStringLiteral("c")).varInt(3);
             b.str(QStringLiteral("a")).varInt(1).str(QStringLiteral("b")).varInt(2);
         },
         QVariant(QVariantHash{
             {QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}, {QStringLiteral("c"), 3}}),
         [](StreamBytes &b) {
             b.var(28, 28).u32(3).str(QStringLiteral("a")).varInt(1);
             b.str(QStringLiteral("b")).varInt(2).str(QStringLiteral("c")).varInt(3);
         }},
        {"hash in a list, written in the order of its keys",
         [](StreamBytes &b) {
             b.var(9, 9).u32(1).var(28, 28).u32(2).str(QStringLiteral("y")).varInt(2);
             b.str(QStringLiteral("x")).varInt(1);
         },
         QVariant(QVariantList{
             QVariant(QVariantHash{{QStringLiteral("x"), 1}, {QStringLiteral("y"), 2}})}),
         [](StreamBytes &b) {
             b.var(9, 9).u32(1).var(28, 28).u32(2).str(QStringLiteral("x")).varInt(1);
             b.str(QStringLiteral("y")).varInt(2);
         }},
        {"map holding a hash, both written in the order of their keys",
         [](StreamBytes &b) {
             // The map is read from its last key and its hash in reverse too. No second form is
             // given, so unlike the plain map above this one must be written from its first key at
             // both versions.
             b.var(8, 8).u32(2).str(QStringLiteral("y")).var(28, 28).u32(2);
             b.str(QStringLiteral("b")).varInt(2).str(QStringLiteral("a")).varInt(1);
             b.str(QStringLiteral("x")).varInt(1);
         },
         QVariant(QVariantMap{
             {QStringLiteral("x"), 1},
             {QStringLiteral("y"),
              QVariant(QVariantHash{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}})}}),
         [](StreamBytes &b) {
             b.var(8, 8).u32(2).str(QStringLiteral("x")).varInt(1);
             b.str(QStringLiteral("y")).var(28, 28).u32(2).str(QStringLiteral("a")).varInt(1);
             b.str(QStringLiteral("b")).varInt(2);
         }},
    };
}

// The bytes before the value: the record's int id and its count of values.
constexpr int recordHeader = 11;

QByteArray recordOf(int version, const std::function<void(StreamBytes &)> &value)
{
    StreamBytes b(version);
    // The id is a variant of 9 bytes (4 of type, 1 null flag, 4 of value) and the count takes 2,
    // together the 11 of recordHeader. A change here must change that constant too, or both tests
    // cut in the wrong place.
    b.varInt(1).i16(1);
    value(b);
    return b.bytes();
}

} // namespace

// Each case at each stream version, off each kind of device.
class StreamValues : public testsupport::VersionAndDeviceTest
{
};

// An expectation that fails lets the loop go on, with the case named by the trace; a wrong field
// count ends the test, as FieldAt(0) needs a field.
TEST_P(StreamValues, EachRecordTypeReadsAsQtReadsItAndWritesTheSameBytes)
{
    const int version = this->version();
    for (const ValueCase &c : valueCases()) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = recordOf(version, c.bytes);
        MDataObject record(nullptr);
        bool atEnd = false;
        EXPECT_EQ(read(
                      bytes, [&](QDataStream *s) { record.ReadData(0, s); }, &atEnd),
                  QDataStream::Ok);
        // A reader that stopped short would still report Ok, so the end of the data is checked
        // too.
        EXPECT_TRUE(atEnd);
        ASSERT_EQ(record.GetFieldList().size(), 1);
        const QVariant &v = record.FieldAt(0).value;
        // An invalid expectedQt4 stands for no difference, so an invalid value cannot be asked for
        // at the older version alone.
        const QVariant &expected =
            version < QDataStream::Qt_5_0 && c.expectedQt4.isValid() ? c.expectedQt4 : c.expected;
        // Equality of QVariant may convert between numeric types, so the type is compared on its
        // own.
        EXPECT_EQ(v.userType(), expected.userType());
        EXPECT_EQ(v, expected);

        QVariant qt;
        read(bytes.mid(recordHeader), [&](QDataStream *s) { *s >> qt; });
        EXPECT_EQ(v, qt) << "Qt's own reader";
        // A null string equals an empty one, so nullness needs a check of its own.
        EXPECT_EQ(v.isNull(), qt.isNull());

        const QByteArray again = recordOf(version, c.rewritten ? c.rewritten : c.bytes);
        const QByteArray written =
            testsupport::writtenBytes(version, [&](QDataStream *s) { record.WriteData(0, s); });
        if (c.keysInOrder && written == recordOf(version, c.keysInOrder))
            continue;
        EXPECT_EQ(testsupport::hex(written), testsupport::hex(again));
    }
}

TEST_P(StreamValues, EveryShorterPrefixOfAValueReadsAsDamage)
{
    const int version = this->version();
    for (const ValueCase &c : valueCases()) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = recordOf(version, c.bytes);
        // Starts with a whole header and no byte of the value and stops one byte short of the full
        // record. A bool takes 6 bytes, so its record of 17 is cut at 11 to 16.
        for (int n = recordHeader; n < bytes.size(); ++n) {
            MDataObject record(nullptr);
            const QDataStream::Status status =
                read(bytes.left(n), [&](QDataStream *s) { record.ReadData(0, s); });
            EXPECT_EQ(status, QDataStream::ReadPastEnd) << n << " bytes";
            // The field is kept in its place though its value was cut off; the value itself must
            // be invalid, not half filled.
            ASSERT_EQ(record.GetFieldList().size(), 1);
            EXPECT_FALSE(record.FieldAt(0).value.isValid()) << n << " bytes";
        }
    }
}

// A hash that repeats a key (Qt 5 reads each pair with insertMulti; Qt 6 keeps the last value
// read) is written in key order, the values of a key in the order they were read, so that
// value() gives the same, and written again it gives the same bytes.
TEST_P(StreamValues, HashOfARepeatedKeyIsWrittenInOneOrder)
{
    const int version = this->version();
    const auto hash = [](StreamBytes &b) {
        b.var(28, 28).u32(4).str(QStringLiteral("b")).varInt(5);
        b.str(QStringLiteral("a")).varInt(1).str(QStringLiteral("c")).varInt(7);
        b.str(QStringLiteral("a")).varInt(2);
    };
    MDataObject record(nullptr);
    ASSERT_EQ(read(recordOf(version, hash), [&](QDataStream *s) { record.ReadData(0, s); }),
              QDataStream::Ok);
    const QVariantHash values = record.FieldAt(0).value.toHash();
    EXPECT_EQ(values.value(QStringLiteral("a")), QVariant(2));
    // Asked of the value read rather than of the Qt version: 4 entries if both values of "a" were
    // kept, 3 if the later replaced the earlier.
    const bool keepsRepeats = values.size() == 4;
    const auto sorted = [keepsRepeats](StreamBytes &b) {
        b.var(28, 28).u32(keepsRepeats ? 4 : 3).str(QStringLiteral("a"));
        // The older value 1 must come before 2: a reader that keeps repeats returns the one
        // inserted last, so the other order would turn value() from 2 into 1.
        if (keepsRepeats)
            b.varInt(1).str(QStringLiteral("a"));
        b.varInt(2).str(QStringLiteral("b")).varInt(5).str(QStringLiteral("c")).varInt(7);
    };
    const auto write = [](MDataObject &r) { return [&r](QDataStream *s) { r.WriteData(0, s); }; };
    const QByteArray written = testsupport::writtenBytes(version, write(record));
    EXPECT_EQ(testsupport::hex(written), testsupport::hex(recordOf(version, sorted)));
    MDataObject again(nullptr);
    ASSERT_EQ(read(written, [&](QDataStream *s) { again.ReadData(0, s); }), QDataStream::Ok);
    EXPECT_EQ(testsupport::hex(testsupport::writtenBytes(version, write(again))),
              testsupport::hex(written));
}

INSTANTIATE_TEST_SUITE_P(VersionsAndDevices, StreamValues, testsupport::versionsAndDevices(),
                         testsupport::versionAndDeviceName);
