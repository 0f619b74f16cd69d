// Damaged input: every prefix of each golden stream record, and counts larger than what
// follows, must read without crashing, leave the object usable and allocate only in
// proportion to the input.
#include "samples.h"
#include "xmldamage.h"

#include <QDateTime>
#include <functional>
#include <gtest/gtest.h>

using testsupport::StreamBytes;

namespace {

struct Record
{
    const char *name;
    std::function<void(StreamBytes &)> bytes;
    std::function<void(QDataStream *)> read;
};

void readAndRewrite(const Record &r, const QByteArray &bytes, int version)
{
    QDataStream in(bytes);
    in.setVersion(version);
    r.read(&in);
}

} // namespace

class DamagedStream : public ::testing::TestWithParam<int>
{
};

TEST_P(DamagedStream, EveryPrefixOfEveryRecordReadsSafely)
{
    const int version = GetParam();
    MDataFieldType field;
    MDataType type;
    MDataObject record(&type);
    // Reads a record, then writes the object again: whatever was read must be writable.
    auto check = [version](auto &object, QDataStream *s, auto read, auto write) {
        read(object, s);
        QByteArray again;
        QDataStream out(&again, QIODevice::WriteOnly);
        out.setVersion(version);
        write(object, &out);
    };
    const Record records[] = {
        {"field type", samples::modeFieldBytes,
         [&](QDataStream *s) {
             check(
                 field, s, [](MDataFieldType &f, QDataStream *st) { f.ReadData(0, st); },
                 [](MDataFieldType &f, QDataStream *st) { f.WriteData(0, st); });
         }},
        {"deep data type", samples::tankDeepBytes,
         [&](QDataStream *s) {
             check(
                 type, s, [](MDataType &t, QDataStream *st) { t.ReadData(0, st, true); },
                 [](MDataType &t, QDataStream *st) { t.WriteData(0, st, true); });
         }},
        {"data object", samples::recordBytes,
         [&](QDataStream *s) {
             check(
                 record, s, [](MDataObject &o, QDataStream *st) { o.ReadData(0, st); },
                 [](MDataObject &o, QDataStream *st) { o.WriteData(0, st); });
         }},
    };
    for (const Record &r : records) {
        SCOPED_TRACE(r.name);
        StreamBytes full(version);
        r.bytes(full);
        const QByteArray bytes = full.bytes();
        for (int n = 0; n <= bytes.size(); ++n)
            readAndRewrite(r, bytes.left(n), version);
    }
    EXPECT_EQ(type.FieldNum(), 2) << "the last, complete read holds both fields";
    EXPECT_EQ(record.GetFieldList().size(), 5);
}

TEST_P(DamagedStream, HugeCountsWithNothingBehindThemStayBounded)
{
    const int version = GetParam();
    StreamBytes typeBytes(version);
    samples::tankHeaderBytes(typeBytes).i16(0).i16(32767);
    MDataType type;
    QDataStream in(typeBytes.bytes());
    in.setVersion(version);
    type.ReadData(0, &in, true);
    EXPECT_EQ(type.FieldNum(), 32767);

    StreamBytes recordBytes(version);
    recordBytes.varInt(1).i16(0xffff);
    MDataObject record(nullptr);
    QDataStream in2(recordBytes.bytes());
    in2.setVersion(version);
    record.ReadData(0, &in2);
    EXPECT_EQ(record.GetFieldList().size(), 65535);
}

INSTANTIATE_TEST_SUITE_P(Versions, DamagedStream, ::testing::ValuesIn(testsupport::streamVersions));

TEST(DamagedXml, EveryAttributeRemovedInTurnReadsSafely)
{
    int reads = 0;
    testsupport::forEachAttributeRemoved(samples::modeFieldXml, [&](QDomElement &e) {
        MDataFieldType f;
        f.ReadXml(&e);
        EXPECT_LE(f.EnumNum(), 2);
        ++reads;
    });
    testsupport::forEachAttributeRemoved(samples::tankDeepXml, [&](QDomElement &e) {
        MDataType t;
        t.ReadXml(&e, true);
        EXPECT_EQ(t.FieldNum(), 2);
        ++reads;
    });
    testsupport::forEachAttributeRemoved(samples::recordXml, [&](QDomElement &e) {
        MDataObject o(nullptr);
        o.ReadXml(&e);
        EXPECT_EQ(o.GetFieldList().size(), 5);
        ++reads;
    });
    EXPECT_EQ(reads, 14 + 29 + 12);
}

// Qt 5 reads a date-time naming a time zone that this machine lacks, but crashes when it
// writes one; a record read from such a stream must be writable again.
TEST(DamagedStreamValues, DateTimeWithUnknownZoneIsWritableAgain)
{
    const int version = QDataStream::Qt_DefaultCompiledVersion;
    auto dateTimeWithZone = [](StreamBytes &b) {
        b.u32(QMetaType::QDateTime)
            .i8(0)
            .i64(2459000)
            .u32(1000)
            .i8(Qt::TimeZone)
            .str(QStringLiteral("Not/AZone"));
    };
    StreamBytes record(version);
    record.varInt(1).i16(2);
    dateTimeWithZone(record);
    record.u32(QMetaType::QVariantList).i8(0).u32(1); // a list of one such date-time
    dateTimeWithZone(record);

    MDataObject o(nullptr);
    QDataStream in(record.bytes());
    in.setVersion(version);
    o.ReadData(0, &in);
    ASSERT_EQ(o.GetFieldList().size(), 2);
    EXPECT_EQ(o.FieldAt(0).value.userType(), int(QMetaType::QDateTime));
    EXPECT_FALSE(o.FieldAt(0).value.toDateTime().isValid());
    EXPECT_EQ(o.FieldAt(1).value.toList().size(), 1);

    const QByteArray again = samples::written(version, [&](QDataStream *s) { o.WriteData(0, s); });
    EXPECT_FALSE(again.isEmpty());
}
