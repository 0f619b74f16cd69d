// Damaged input: every prefix of each golden stream record, and counts larger than what
// follows, must read without crashing, leave the object usable and allocate only in
// proportion to the input.
#include "support/damage.h"
#include "support/datamodelsamples.h"

#include <QDateTime>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using testsupport::StreamBytes;

namespace {

// A record of the data model: its bytes, written out by hand, and a pass of its reader.
struct Record
{
    const char *name;
    std::function<void(StreamBytes &)> bytes;
    testsupport::StreamPass pass;
};

} // namespace

class DamagedStream : public ::testing::TestWithParam<int>
{
};

// Whatever a prefix leaves, the object writes, and what it writes reads back into a fresh
// object and writes the same again; the whole record writes itself again.
TEST_P(DamagedStream, EveryPrefixOfEveryRecordReadsSafely)
{
    const int version = GetParam();
    const Record records[] = {
        {"field type", samples::modeFieldBytes,
         testsupport::streamPass([] { return std::make_unique<MDataFieldType>(); },
                                 [](MDataFieldType &f, QDataStream *s) { f.ReadData(0, s); },
                                 [](MDataFieldType &f, QDataStream *s) { f.WriteData(0, s); })},
        {"deep data type", samples::tankDeepBytes,
         testsupport::streamPass([] { return std::make_unique<MDataType>(); },
                                 [](MDataType &t, QDataStream *s) { t.ReadData(0, s, true); },
                                 [](MDataType &t, QDataStream *s) { t.WriteData(0, s, true); })},
        {"data object", samples::recordBytes,
         testsupport::streamPass([] { return std::make_unique<MDataObject>(nullptr); },
                                 [](MDataObject &o, QDataStream *s) { o.ReadData(0, s); },
                                 [](MDataObject &o, QDataStream *s) { o.WriteData(0, s); })},
    };
    for (const Record &r : records) {
        SCOPED_TRACE(r.name);
        StreamBytes full(version);
        r.bytes(full);
        const QByteArray bytes = full.bytes();
        EXPECT_EQ(testsupport::hex(r.pass(bytes, version)), testsupport::hex(bytes));
        testsupport::forEachPrefix(bytes, [&](const QByteArray &prefix) {
            const QVector<QByteArray> writes =
                testsupport::streamRounds(r.pass, prefix, version, 2);
            EXPECT_EQ(testsupport::hex(writes[1]), testsupport::hex(writes[0]))
                << prefix.size() << " bytes";
        });
    }
    StreamBytes typeBytes(version);
    samples::tankDeepBytes(typeBytes);
    MDataType type;
    testsupport::readBytes(typeBytes.bytes(), version,
                           [&](QDataStream *s) { type.ReadData(0, s, true); });
    EXPECT_EQ(type.FieldNum(), 2) << "a complete read holds both fields";
    StreamBytes recordBytes(version);
    samples::recordBytes(recordBytes);
    MDataObject record(&type);
    testsupport::readBytes(recordBytes.bytes(), version,
                           [&](QDataStream *s) { record.ReadData(0, s); });
    EXPECT_EQ(record.GetFieldList().size(), 5);
}

// A count says more than the bytes hold: the reader stops where they end, with the one
// element the end cut, and the stream says it ran past its end.
TEST_P(DamagedStream, HugeCountsWithNothingBehindThemStayBounded)
{
    const int version = GetParam();
    StreamBytes typeBytes(version);
    samples::tankHeaderBytes(typeBytes).i16(0).i16(32767);
    MDataType type;
    EXPECT_EQ(testsupport::readBytes(typeBytes.bytes(), version,
                                     [&](QDataStream *s) { type.ReadData(0, s, true); }),
              QDataStream::ReadPastEnd);
    EXPECT_EQ(type.FieldNum(), 1);

    StreamBytes recordBytes(version);
    recordBytes.varInt(1).i16(0xffff);
    MDataObject record(nullptr);
    EXPECT_EQ(testsupport::readBytes(recordBytes.bytes(), version,
                                     [&](QDataStream *s) { record.ReadData(0, s); }),
              QDataStream::ReadPastEnd);
    EXPECT_EQ(record.GetFieldList().size(), 1);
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
    const int version = QDataStream::Qt_5_15;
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
    testsupport::readBytes(record.bytes(), version, [&](QDataStream *s) { o.ReadData(0, s); });
    ASSERT_EQ(o.GetFieldList().size(), 2);
    EXPECT_EQ(o.FieldAt(0).value.userType(), int(QMetaType::QDateTime));
    EXPECT_FALSE(o.FieldAt(0).value.toDateTime().isValid());
    EXPECT_EQ(o.FieldAt(1).value.toList().size(), 1);

    const QByteArray again =
        testsupport::writtenBytes(version, [&](QDataStream *s) { o.WriteData(0, s); });
    EXPECT_FALSE(again.isEmpty());
}
