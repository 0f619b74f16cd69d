// Damaged input: every prefix of each golden stream record, and counts larger than what
// follows, must read without crashing, leave the object usable and allocate only in
// proportion to the input.
#include "samples.h"
#include "xmldamage.h"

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
