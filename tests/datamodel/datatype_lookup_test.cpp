// Lookups by name and pointer after every kind of edit of a data type's fields, checked
// against a walk of the list from the front.
#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdatatype.h"
#include "support/streambytes.h"

#include <QDataStream>
#include <QDomDocument>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The caller owns the field until it is added to a data type.
MDataFieldType *makeField(const QString &name)
{
    auto *f = new MDataFieldType;
    f->name = name;
    return f;
}

// A data type holding A, B, C, B, D, its index already built by lookups.
void fillSample(MDataType &t)
{
    // B stands at 1 and again at 3, so cases can check that the first of two equal names wins and
    // that the second takes over when the first goes.
    for (const char *name : {"A", "B", "C", "B", "D"})
        t.AddField(makeField(QLatin1String(name)));
    // One hit and one miss, so that an edit made afterwards meets an index already in use.
    t.FieldIndex(QStringLiteral("D"));
    t.FieldIndex(QStringLiteral("none"));
}

// The reference answer: the first entry in list order with this name, skipping nulls. It reads the
// current names on every call and keeps no state that could go stale.
int scanForName(MDataType &t, const QString &name)
{
    const QVector<MDataFieldType *> &list = t.GetFieldList();
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i) && list.at(i)->name == name)
            return i;
    }
    return -1;
}

// Every name that a case gives or takes away, and one that no case uses.
const char *const probeNames[] = {"A", "B", "C", "D", "E", "Z", "Bx", "Q", "none", ""};

// FieldIndex and GetField of every probe name, and FieldIndex of every listed pointer,
// equal a walk of the list.
void expectLookupsAsScan(MDataType &t, const char *when)
{
    for (const char *probe : probeNames) {
        const QString name = QLatin1String(probe);
        const int expected = scanForName(t, name);
        EXPECT_EQ(t.FieldIndex(name), expected) << when << ": name " << probe;
        // On a miss, expected is -1 and FieldAt(-1) gives null, so this also checks that GetField
        // returns null for an unknown name.
        EXPECT_EQ(t.GetField(name), t.FieldAt(expected)) << when << ": name " << probe;
    }
    // Walks a copy of the list, so the loop does not depend on what the lookups do with the type.
    const QVector<MDataFieldType *> list = t.GetFieldList();
    for (MDataFieldType *f : list) {
        if (f) {
            EXPECT_EQ(t.FieldIndex(f), list.indexOf(f)) << when << ": " << qPrintable(f->name);
        }
    }
    // A field that was never added must not be found by its pointer.
    MDataFieldType stranger;
    EXPECT_EQ(t.FieldIndex(&stranger), -1) << when;
}

// One way of editing a data type, with the text that identifies it in test output.
struct MutationCase
{
    const char *name;
    std::function<void(MDataType &)> mutate;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name; otherwise
// it would dump the bytes of the struct.
void PrintTo(const MutationCase &c, std::ostream *os)
{
    *os << c.name;
}

// Writes a deep record of a type with these string fields, using the same version arguments as the
// deep ReadData case that reads it back.
QByteArray deepStream(const QStringList &names)
{
    MDataType source;
    for (const QString &n : names)
        source.AddStringField(n);
    return testsupport::writtenBytes(QDataStream::Qt_5_15, [&](QDataStream *out) {
        source.WriteData(QDataStream::Qt_4_8, out, true);
    });
}

const MutationCase mutationCases[] = {
    {"AddField", [](MDataType &t) { t.AddField(makeField(QStringLiteral("E"))); }},
    {"AddField of a name listed already",
     [](MDataType &t) { t.AddField(makeField(QStringLiteral("A"))); }},
    {"AddStringField", [](MDataType &t) { t.AddStringField(QStringLiteral("Q")); }},
    {"RemoveField by name, deleting",
     [](MDataType &t) { t.RemoveField(QStringLiteral("B"), true); }},
    {"RemoveField by pointer, detaching",
     [](MDataType &t) {
         // The pointer is fetched first, because after detaching the type no longer holds the
         // field and the case has to delete it.
         MDataFieldType *f = t.FieldAt(0);
         t.RemoveField(f, false);
         delete f;
     }},
    {"RemoveFieldByIndex", [](MDataType &t) { t.RemoveFieldByIndex(2, true); }},
    {"rename a listed field away", [](MDataType &t) { t.FieldAt(2)->name = QStringLiteral("Z"); }},
    {"rename a field to a name no field had",
     [](MDataType &t) { t.FieldAt(4)->name = QStringLiteral("E"); }},
    {"rename an earlier field to a later one's name",
     [](MDataType &t) { t.FieldAt(0)->name = QStringLiteral("C"); }},
    {"rename the first of two equal names",
     [](MDataType &t) { t.FieldAt(1)->name = QStringLiteral("Z"); }},
    {"edit a name in place", [](MDataType &t) { t.FieldAt(1)->name.append(QLatin1Char('x')); }},
    {"edit a name in place and back",
     [](MDataType &t) {
         // The text ends up as it began, so the lookup answers stay the same, yet
         // ChangesTheRevision expects a new revision for this case too.
         t.FieldAt(0)->name[0] = QLatin1Char('Q');
         t.FieldAt(0)->name[0] = QLatin1Char('A');
     }},
    {"assign another field's name text",
     [](MDataType &t) { t.FieldAt(4)->name = t.FieldAt(0)->name; }},
    {"empty a name", [](MDataType &t) { t.FieldAt(0)->name.clear(); }},
    {"replace an entry through GetFieldList",
     [](MDataType &t) {
         // The old field is deleted by hand, since writing to the list directly bypasses the
         // type's own removal. No lookup may run before the slot is refilled, as it holds a
         // dangling pointer until then.
         delete t.GetFieldList()[2];
         t.GetFieldList()[2] = makeField(QStringLiteral("A"));
     }},
    {"replace an entry with a field of the same name",
     [](MDataType &t) {
         // Index 4 is still the answer for D, but GetField has to return the new object and not
         // the deleted one.
         delete t.GetFieldList()[4];
         t.GetFieldList()[4] = makeField(QStringLiteral("D"));
     }},
    {"swap two entries through GetFieldList",
     [](MDataType &t) { std::swap(t.GetFieldList()[0], t.GetFieldList()[4]); }},
    {"null an entry through GetFieldList",
     [](MDataType &t) {
         // The entry stays in the list as null, so the positions behind it do not move and B is
         // now found at 3.
         delete t.GetFieldList()[1];
         t.GetFieldList()[1] = nullptr;
     }},
    {"append through GetFieldList",
     [](MDataType &t) { t.GetFieldList().append(makeField(QStringLiteral("E"))); }},
    {"prepend through GetFieldList",
     [](MDataType &t) { t.GetFieldList().prepend(makeField(QStringLiteral("D"))); }},
    {"remove through GetFieldList", [](MDataType &t) { delete t.GetFieldList().takeFirst(); }},
    {"remove and append through GetFieldList, same length",
     [](MDataType &t) {
         // The list goes from A, B, C, B, D to A, C, B, D, Z. It still has five entries, so
         // comparing lengths would not reveal the edit.
         delete t.GetFieldList().takeAt(1);
         t.GetFieldList().append(makeField(QStringLiteral("Z")));
     }},
    {"ClearFields", [](MDataType &t) { t.ClearFields(); }},
    {"ClearFields, then new fields",
     [](MDataType &t) {
         // C moves from index 2 to 0, and the other old names must no longer be found.
         t.ClearFields();
         t.AddStringField(QStringLiteral("C"));
         t.AddStringField(QStringLiteral("Q"));
     }},
    {"Clear", [](MDataType &t) { t.Clear(); }},
    {"deep ReadData",
     [](MDataType &t) {
         // A deep read replaces the fields, so the type then holds only Q and B.
         testsupport::readBytes(
             deepStream({QStringLiteral("Q"), QStringLiteral("B")}), QDataStream::Qt_5_15,
             [&](QDataStream *in) { t.ReadData(QDataStream::Qt_4_8, in, true); });
     }},
    {"deep ReadXml",
     [](MDataType &t) {
         QDomDocument doc;
         QDomElement e = doc.createElement(QStringLiteral("DataType"));
         // Z occurs twice, so equal names also arrive by way of XML: Z must be found at 0, not at
         // 2.
         for (const char *n : {"Z", "A", "Z"}) {
             QDomElement f = doc.createElement(QStringLiteral("DataFieldType"));
             f.setAttribute(QStringLiteral("Name"), QLatin1String(n));
             e.appendChild(f);
         }
         t.ReadXml(&e, true);
     }},
    {"deep CopyTo from another data type",
     [](MDataType &t) {
         // The source is destroyed when the case returns, so the target must hold copies of the
         // fields rather than the source's pointers.
         MDataType source;
         source.AddStringField(QStringLiteral("E"));
         source.AddStringField(QStringLiteral("A"));
         source.CopyTo(&t, true);
     }},
};

class DataTypeLookupAfterEdit : public ::testing::TestWithParam<MutationCase>
{
};

// Each name is looked up first after the edit, on a data type of its own, so that no
// earlier lookup has put the index right already.
enum class Before
{
    // Nothing but the lookups made by fillSample comes before the edit.
    Lookups,
    // One more failed lookup, of a name the sample lacks, comes right before the edit.
    Miss,
    // A batch is opened, used for every probe and closed again before the edit.
    Batch
};

// Runs one edit once per probe name, each time on a fresh sample. If a single type served all
// names, the first lookup could repair the index and hide a wrong answer for the names after it.
void checkEachNameFirst(const MutationCase &c, Before before, bool batchAfter)
{
    for (const char *probe : probeNames) {
        MDataType t;
        fillSample(t);
        if (before == Before::Miss) {
            EXPECT_EQ(t.FieldIndex(QStringLiteral("E")), -1);
        }
        if (before == Before::Batch) {
            // This batch ends with the block, so it is closed by the time the type is edited.
            const MDataType::LookupBatch batch(t);
            expectLookupsAsScan(t, "before");
        }
        c.mutate(t);
        // Held by pointer because it is opened only on request but must stay open through the
        // lookups below. It is declared after t and so closes before t is destroyed.
        std::unique_ptr<MDataType::LookupBatch> batch;
        if (batchAfter)
            batch = std::make_unique<MDataType::LookupBatch>(t);
        const QString name = QLatin1String(probe);
        // This has to be the first lookup after the edit; the full comparison follows only once it
        // has been made.
        EXPECT_EQ(t.FieldIndex(name), scanForName(t, name)) << "first lookup, name " << probe;
        expectLookupsAsScan(t, "after");
    }
}

TEST_P(DataTypeLookupAfterEdit, AnswersAsAWalkFromTheFront)
{
    checkEachNameFirst(GetParam(), Before::Lookups, false);
}

TEST_P(DataTypeLookupAfterEdit, AnswersAsAWalkWhenTheEditFollowsAMiss)
{
    // A miss checks the whole index; the edit must still be seen by the next lookup.
    checkEachNameFirst(GetParam(), Before::Miss, false);
}

TEST_P(DataTypeLookupAfterEdit, AnswersAsAWalkInABatchOpenedAfterTheEdit)
{
    checkEachNameFirst(GetParam(), Before::Batch, true);
}

// What a position found by name depends on changes the revision, as a batch opened after the
// edit sees it.
TEST_P(DataTypeLookupAfterEdit, ChangesTheRevision)
{
    MDataType t;
    fillSample(t);
    quint64 before = 0;
    {
        // The number is read inside a block of its own, so that the batch is closed before the
        // edit and the second batch has to look at the type afresh.
        const MDataType::LookupBatch batch(t);
        before = batch.Revision();
    }
    GetParam().mutate(t);
    const MDataType::LookupBatch batch(t);
    EXPECT_NE(batch.Revision(), before);
}

// Runs each edit in the table through all four parameterised tests above, so a new edit needs only
// a new table entry.
INSTANTIATE_TEST_SUITE_P(Edits, DataTypeLookupAfterEdit, ::testing::ValuesIn(mutationCases));

TEST(DataTypeLookupBatch, RevisionStaysWhileNothingChanges)
{
    MDataType t;
    fillSample(t);
    quint64 first = 0;
    {
        const MDataType::LookupBatch batch(t);
        first = batch.Revision();
        // Neither a hit nor a miss may count as a change, inside a batch or, as with B below,
        // outside one.
        t.FieldIndex(QStringLiteral("C"));
        t.FieldIndex(QStringLiteral("none"));
        EXPECT_EQ(batch.Revision(), first);
    }
    t.FieldIndex(QStringLiteral("B"));
    const MDataType::LookupBatch batch(t);
    EXPECT_EQ(batch.Revision(), first);
}

TEST(DataTypeLookupBatch, OwnOperationsInsideABatchKeepLookupsExact)
{
    MDataType t;
    fillSample(t);
    const MDataType::LookupBatch batch(t);
    t.AddStringField(QStringLiteral("E"));
    // The sample fills indexes 0 to 4, so the appended field lands at 5 and must be found although
    // the batch was opened earlier.
    EXPECT_EQ(t.FieldIndex(QStringLiteral("E")), 5);
    EXPECT_TRUE(t.RemoveField(QStringLiteral("B"), true));
    expectLookupsAsScan(t, "after removing the first B");
    // Detaching and adding the same pointer moves A from the front to the end, which shifts every
    // other position while the batch is open.
    MDataFieldType *moved = t.FieldAt(0);
    t.RemoveField(moved, false);
    t.AddField(moved);
    expectLookupsAsScan(t, "after moving A to the end");
    t.ClearFields();
    t.AddStringField(QStringLiteral("Q"));
    expectLookupsAsScan(t, "after ClearFields");
}

TEST(DataTypeLookupBatch, AFoundFieldRenamedInsideABatchIsNotReturned)
{
    MDataType t;
    fillSample(t);
    const MDataType::LookupBatch outer(t);
    const MDataType::LookupBatch inner(t);
    // The name is changed behind the type's back while two nested batches are open. B must now
    // give 3, the second B, and the new name Z must be found at 1.
    t.FieldAt(1)->name = QStringLiteral("Z");
    EXPECT_EQ(t.FieldIndex(QStringLiteral("B")), 3);
    EXPECT_EQ(t.FieldIndex(QStringLiteral("Z")), 1);
}

TEST(DataTypeLookupBatch, AClosedBatchLeavesLookupsChecked)
{
    MDataType t;
    fillSample(t);
    {
        const MDataType::LookupBatch batch(t);
        EXPECT_EQ(t.FieldIndex(QStringLiteral("D")), 4);
    }
    // D now names entries 0 and 4, and the earlier one must win although 4 was the answer inside
    // the batch.
    t.FieldAt(0)->name = QStringLiteral("D");
    EXPECT_EQ(t.FieldIndex(QStringLiteral("D")), 0);
    // Renaming again shows that lookups keep checking the names after the batch has closed, not
    // just once.
    t.FieldAt(4)->name = QStringLiteral("E");
    EXPECT_EQ(t.FieldIndex(QStringLiteral("E")), 4);
}

TEST(DataTypeLookupBatch, AddFieldStillRefusesAListedPointer)
{
    MDataType t;
    fillSample(t);
    MDataFieldType *c = t.FieldAt(2);
    const MDataType::LookupBatch batch(t);
    // This pointer is already listed. Accepting it again would give one owned field two entries,
    // so the count must stay at 5.
    t.AddField(c);
    EXPECT_EQ(t.FieldNum(), 5);
}

} // namespace
