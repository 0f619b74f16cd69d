// The selection of a color decision against a straightforward evaluation written here, after
// each of a random sequence of changes: items added, removed, copied and re-bound; fields
// renamed through the item, the field list and the decision; the field list edited in place,
// emptied, rebuilt, copied and read; conditions, colors, flags and chains changed; record
// values of every type written in every way, texts also edited in place. Each seed runs its own
// sequence; after each change the selected item, the flash state, the color, every item's data
// value and the multi-values must agree with the reference.
//
// KELVORA_DIFFERENTIAL_SEEDS and KELVORA_DIFFERENTIAL_STEPS set the number of seeds and of
// changes per seed: by default 2000 seeds of 300 changes, a few seconds. Under
// AddressSanitizer, whose bookkeeping of each allocation makes a change some fifty times as
// slow, 64 seeds by default.
#include "decisiontest.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"
#include "datamodel/mdataset.h"
#include "internal/qtcompat_p.h"

#include <QDomDocument>
#include <QDomElement>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <vector>

using namespace decisiontest;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int defaultSeeds = 64;
#else
constexpr int defaultSeeds = 2000;
#endif
constexpr int defaultSteps = 300;

int envCount(const char *name, int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok && n > 0 ? n : fallback;
}

// --- The reference evaluation ----------------------------------------------------------

// The value as a 64-bit integer, when QVariant gives it one: doubles rounded half up, text
// as QVariant reads it; none for what does not convert, for non-finite doubles and for
// doubles and unsigned numbers beyond the signed 64-bit range.
bool referenceInteger(const QVariant &v, qint64 &out)
{
    const int type = v.userType();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double d = v.toDouble();
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            return false;
        out = qint64(std::floor(d + 0.5));
        return true;
    }
    if (type == QMetaType::ULongLong &&
        v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
        return false;
    if (!kelvora::internal::canConvertVariant(v, QMetaType::Int))
        return false;
    out = v.toLongLong();
    return true;
}

template <typename T> bool referenceCompare(Opt op, T v, T t)
{
    switch (op) {
    case MDecisionItem::OptNotEqual:
        return v != t;
    case MDecisionItem::OptGreater:
        return v > t;
    case MDecisionItem::OptGreaterEqual:
        return v >= t;
    case MDecisionItem::OptLess:
        return v < t;
    case MDecisionItem::OptLessEqual:
        return v <= t;
    default:
        return v == t;
    }
}

bool referenceHolds(Opt op, const QVariant &v, int t)
{
    qint64 a = 0;
    if (referenceInteger(v, a)) {
        if (op == MDecisionItem::OptBitAny)
            return (a & t) != 0;
        if (op == MDecisionItem::OptBitNone)
            return (a & t) == 0;
        return referenceCompare<qint64>(op, a, t);
    }
    if (!kelvora::internal::canConvertVariant(v, QMetaType::Double))
        return false;
    return referenceCompare(op, v.toDouble(), double(t));
}

// What the library's evaluation must leave behind.
struct Outcome
{
    MDecisionItem *selected = nullptr;
    bool flash = false;
    MDecisionItem *flashItem = nullptr;
};

class Reference
{
public:
    // The data value each item must show: what the last test of it fetched.
    std::map<MDecisionItem *, QVariant> dataValues;

    // The condition of `item`, by a walk of the field list from the front.
    bool test(MDecisionItem *item)
    {
        MBaseDecision *d = item->GetDecision();
        MDataFieldType *field = item->GetField();
        if (!d || !field || d->GetData()->DataNum() <= 0)
            return false;
        const QVector<MDataFieldType *> &list = d->GetData()->DataType().GetFieldList();
        int index = -1;
        for (int i = 0; i < list.size() && index < 0; ++i) {
            if (list.at(i) && list.at(i)->name == field->name)
                index = i;
        }
        if (index < 0)
            return false;
        MDataObject *record = d->GetData()->DataAt(0);
        const QVariant value = record && index < record->GetFieldList().size()
                                   ? record->GetFieldList().at(index).value
                                   : QVariant(list.at(index)->defaultValue);
        dataValues[item] = value;
        return referenceHolds(item->GetLogicOpt(), value, item->GetLogicValue());
    }

    Outcome select(MBaseDecision &d)
    {
        Outcome out;
        const int n = d.DecisionNum();
        for (int i = 0; i < n; ++i) {
            MDecisionItem *r = d.DecisionAt(i);
            if (!r)
                continue;
            bool ok = test(r);
            if (r->GetGroupItem()) {
                std::set<MDecisionItem *> walked{r};
                for (MDecisionItem *g = r->GetGroupItem(); g && i < n && walked.insert(g).second;
                     g = r->GetGroupItem()) {
                    const Opt op = r->GetGroupOpt();
                    if ((op == MDecisionItem::OptAnd && ok) || (op == MDecisionItem::OptOr && !ok))
                        ok = test(g);
                    r = g;
                    ++i;
                }
                if (ok) {
                    out.selected = r;
                    return out;
                }
                continue;
            }
            if (ok && !r->IsFlash()) {
                out.selected = r;
                return out;
            }
            if (ok && !out.flash) {
                out.flash = true;
                out.flashItem = r;
            }
        }
        return out;
    }

    QList<QVariant> multiValue(MBaseDecision &d, int count)
    {
        QList<QVariant> values;
        for (int i = 0; i < d.DecisionNum() && values.size() < count; ++i) {
            MDecisionItem *item = d.DecisionAt(i);
            if (item && test(item))
                values.append(item->GetValue());
        }
        return values;
    }
};

// Equal values of equal type; a NaN equals a NaN.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.userType() != b.userType())
        return false;
    if (a.userType() == QMetaType::Double && std::isnan(a.toDouble()))
        return std::isnan(b.toDouble());
    return a == b;
}

QColor colorOf(MDecisionItem *item)
{
    QColor c;
    c.setNamedColor(item ? item->GetValue().toString() : QString());
    return c;
}

// --- The changes -------------------------------------------------------------------------

const QStringList names = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                           QStringLiteral("D"), QStringLiteral("E")};

class ChangeSequence
{
public:
    explicit ChangeSequence(unsigned seed) : random(seed) {}

    ~ChangeSequence() { qDeleteAll(loose); }

    // Applies one random change; returns its name, for the failure message. The list keeps
    // to a dozen items or so, where every kind of change meets every other often.
    const char *change()
    {
        int kind = pick(22);
        if (kind < 3 && d.DecisionNum() >= maxItems)
            kind = 3;
        switch (kind) {
        case 0:
            addItem(false);
            return "AddItem";
        case 1:
            addItem(true);
            return "AddItem of a derived item";
        case 2:
            setUp(static_cast<MColorDecisionItem *>(d.NewItem()));
            return "NewItem";
        case 3:
            removeItem();
            return "RemoveItem";
        case 4:
            d.RebuildDataSet();
            return "RebuildDataSet";
        case 5:
            if (MDecisionItem *item = anyItem(); item && item->GetField())
                item->GetField()->name = anyName();
            return "item field renamed";
        case 6:
            if (MDataFieldType *f = anyListed())
                f->name = anyName();
            return "listed field renamed";
        case 7:
            d.InterchangeField(anyName(), anyName());
            return "InterchangeField";
        case 8:
            addField();
            return "field added to the list";
        case 9:
            removeField();
            return "field taken out of the list";
        case 10:
            editList();
            return "field list edited in place";
        case 11:
            copyList();
            return "field list replaced by a deep copy or read";
        case 12:
            templateData();
            return "template data rebuilt";
        case 13:
        case 14:
            writeValue();
            return "value written";
        case 15:
            recordsChanged();
            return "records changed";
        case 16:
            condition();
            return "condition changed";
        case 17:
            colorAndFlags();
            return "color or flags changed";
        case 18:
            chains();
            return "chains changed";
        case 19:
            rebind();
            return "item re-bound";
        case 20:
            assignItem();
            return "item assigned";
        default:
            persist();
            return "decision written and read back";
        }
    }

    // Evaluates through the library and through the reference and compares.
    void check(const char *what, int step)
    {
        SCOPED_TRACE(testing::Message() << "step " << step << ": " << what);
        const QColor color = d.GetColor();
        const Outcome expected = reference.select(d);
        EXPECT_EQ(color, colorOf(expected.selected));
        EXPECT_EQ(d.IsFlash(), expected.flash);
        EXPECT_EQ(d.GetFlashItem(), expected.flashItem);
        EXPECT_EQ(d.GetRightItem(), expected.selected);
        EXPECT_EQ(d.IsFlash(), expected.flash);
        EXPECT_EQ(d.GetFlashItem(), expected.flashItem);
        for (int i = 0; i < d.DecisionNum(); ++i) {
            MDecisionItem *item = d.DecisionAt(i);
            EXPECT_TRUE(sameValue(item->GetDataValue(), reference.dataValues[item]))
                << "item " << i << ": " << item->GetDataValue().toString().toStdString()
                << " against " << reference.dataValues[item].toString().toStdString();
        }
        const int count = 1 + pick(3);
        QList<QVariant> values;
        d.GetMultiValue(count, values);
        const QList<QVariant> expectedValues = reference.multiValue(d, count);
        EXPECT_EQ(values.size(), expectedValues.size());
        for (int i = 0; i < values.size() && i < expectedValues.size(); ++i)
            EXPECT_TRUE(sameValue(values.at(i), expectedValues.at(i))) << "multi-value " << i;
    }

private:
    static constexpr int maxItems = 12;

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    bool chance(int percent) { return pick(100) < percent; }
    QString anyName() { return names.at(pick(int(names.size()))); }

    MDecisionItem *anyItem()
    {
        return d.DecisionNum() == 0 ? nullptr : d.DecisionAt(pick(d.DecisionNum()));
    }

    MDataType &type() { return d.GetData()->DataType(); }

    MDataFieldType *anyListed()
    {
        const int n = type().FieldNum();
        return n == 0 ? nullptr : type().FieldAt(pick(n));
    }

    QVariant anyValue()
    {
        switch (pick(9)) {
        case 0:
            return QVariant(pick(200) - 50);
        case 1:
            return QVariant(double(pick(4000)) / 16.0 - 60.0);
        case 2:
            return QVariant(QString::number(pick(200) - 50));
        case 3:
            return QVariant(QStringLiteral("high"));
        case 4:
            return QVariant(chance(50));
        case 5:
            return QVariant(std::numeric_limits<double>::quiet_NaN());
        case 6:
            return QVariant(quint64(pick(3)) << 63);
        case 7:
            return QVariant(QStringLiteral("%1.5").arg(pick(100)));
        default:
            return QVariant();
        }
    }

    void setUp(MColorDecisionItem *item)
    {
        item->GetField()->name = anyName();
        item->GetField()->defaultValue = chance(50) ? QString::number(pick(100)) : QString();
        item->SetLogicOpt(Opt(pick(11)));
        item->SetLogicValue(pick(120) - 20);
        item->SetColor(QColor::fromHsv(pick(360), 255, 255).name());
        item->SetFlash(chance(20));
        item->SetIsGroupItem(chance(20));
        item->SetGroupOpt(chance(50) ? MDecisionItem::OptAnd : MDecisionItem::OptOr);
    }

    void addItem(bool derived)
    {
        MColorDecisionItem *item =
            derived ? new CountingItem(nullptr, false) : new MColorDecisionItem(nullptr, false);
        setUp(item);
        d.AddItem(item);
    }

    // Removal drops the links to the item; a kept item is owned here.
    void removeItem()
    {
        MDecisionItem *item = anyItem();
        if (!item)
            return;
        const bool isdel = chance(50);
        d.RemoveItem(item, isdel);
        if (!isdel && std::find(loose.begin(), loose.end(), item) == loose.end())
            loose.push_back(item);
        if (isdel)
            reference.dataValues.erase(item);
        // A kept item may come back later.
        if (!isdel && chance(50)) {
            loose.erase(std::find(loose.begin(), loose.end(), item));
            item->SetDecision(&d);
            d.AddItem(item);
        }
    }

    bool isItemField(const MDataFieldType *f)
    {
        for (int i = 0; i < d.DecisionNum(); ++i) {
            if (d.DecisionAt(i)->GetField() == f)
                return true;
        }
        for (MDecisionItem *item : loose) {
            if (item->GetField() == f)
                return true;
        }
        return false;
    }

    void addField()
    {
        if (chance(50)) {
            type().AddStringField(anyName())->defaultValue = QString::number(pick(100));
            return;
        }
        auto *f = new MDataFieldType;
        f->name = anyName();
        f->defaultValue = QString::number(pick(100));
        type().AddField(f);
    }

    void removeField()
    {
        const int n = type().FieldNum();
        if (n == 0)
            return;
        const int at = pick(n);
        MDataFieldType *f = type().FieldAt(at);
        // By name, the first field of that name goes: perhaps not `f`.
        if (chance(50) && f)
            type().RemoveField(f->name, !isItemField(type().GetField(f->name)));
        else
            type().RemoveFieldByIndex(at, f && !isItemField(f));
    }

    // Swaps, reverses or rotates the entries of the list itself.
    void editList()
    {
        QVector<MDataFieldType *> &list = type().GetFieldList();
        if (list.size() < 2)
            return;
        switch (pick(3)) {
        case 0:
            std::swap(list[pick(int(list.size()))], list[pick(int(list.size()))]);
            break;
        case 1:
            std::reverse(list.begin(), list.end());
            break;
        default:
            std::rotate(list.begin(), list.begin() + 1, list.end());
            break;
        }
    }

    // The items' own fields are taken out of the list first, since a deep copy or read
    // deletes what the list holds.
    void copyList()
    {
        for (int i = type().FieldNum() - 1; i >= 0; --i) {
            if (isItemField(type().FieldAt(i)))
                type().RemoveFieldByIndex(i, false);
        }
        MDataType source;
        for (int i = pick(4); i > 0; --i) {
            source.AddStringField(anyName())->defaultValue = QString::number(pick(100));
        }
        if (chance(50)) {
            source.CopyTo(&type(), true);
            return;
        }
        QDomDocument doc;
        QDomElement e = doc.createElement(QStringLiteral("DataType"));
        source.WriteXml(&e, true);
        type().ReadXml(&e, true);
    }

    void templateData()
    {
        MDataSet source;
        source.DataType().AddStringField(anyName())->defaultValue = QString::number(pick(100));
        d.SetTemplate(true);
        d.RebuildTemplateData(&source);
        d.SetTemplate(chance(50));
    }

    void writeValue()
    {
        MDataSet *data = d.GetData();
        MDataFieldValue v(anyValue());
        switch (pick(4)) {
        case 0:
            data->SetFieldValue(v, anyName(), 0);
            break;
        case 1:
            data->SetFieldValueByIndex(v, pick(6), 0);
            break;
        case 2:
            if (MDataObject *record = data->DataAt(0); record && !record->GetFieldList().isEmpty())
                record->GetFieldList()[pick(int(record->GetFieldList().size()))] = v;
            break;
        default:
            editTextInPlace();
            break;
        }
    }

    // Changes the characters of a text value inside its variant, which keeps its type and
    // the variant its place.
    void editTextInPlace()
    {
        MDataObject *record = d.GetData()->DataAt(0);
        if (!record || record->GetFieldList().isEmpty())
            return;
        QVariant &value = record->GetFieldList()[pick(int(record->GetFieldList().size()))].value;
        if (value.userType() != QMetaType::QString)
            return;
        QString &text = *static_cast<QString *>(value.data());
        if (chance(50))
            text.append(QLatin1Char('0'));
        else
            text.replace(0, 1, QString::number(pick(10)));
    }

    void recordsChanged()
    {
        MDataSet *data = d.GetData();
        switch (pick(4)) {
        case 0:
            data->Clear();
            break;
        case 1:
            if (data->DataNum() == 0)
                data->DataList().append(nullptr);
            break;
        case 2:
            if (MDataObject *record = data->DataAt(0))
                record->GetFieldList().resize(pick(4));
            break;
        default:
            data->ClearFieldValue();
            break;
        }
    }

    void condition()
    {
        MDecisionItem *item = anyItem();
        if (!item)
            return;
        if (chance(50))
            item->SetLogicOpt(Opt(pick(11)));
        else
            item->SetLogicValue(pick(120) - 20);
    }

    void colorAndFlags()
    {
        auto *item = static_cast<MColorDecisionItem *>(anyItem());
        if (!item)
            return;
        switch (pick(4)) {
        case 0:
            item->SetColor(chance(80) ? QColor::fromHsv(pick(360), 255, 255).name()
                                      : QStringLiteral("no color"));
            break;
        case 1:
            item->SetColorValue(QColor::fromRgb(pick(256), pick(256), pick(256), pick(256)));
            break;
        case 2:
            item->SetFlash(!item->IsFlash());
            break;
        default:
            if (MDecisionItem *other = anyItem())
                static_cast<MColorDecisionItem *>(other)->CopyTo(item);
            break;
        }
    }

    void chains()
    {
        MDecisionItem *item = anyItem();
        switch (pick(4)) {
        case 0:
            d.UpdateGroupItems();
            break;
        case 1:
            if (item)
                item->SetIsGroupItem(!item->IsGroupItem());
            break;
        case 2:
            if (item)
                item->SetGroupItem(chance(80) ? anyItem() : nullptr);
            break;
        default:
            if (item)
                item->SetGroupOpt(Opt(pick(8)));
            break;
        }
    }

    // An item tests the data set of the decision it is bound to. Fields are deleted only by
    // items bound to `d`, so that a field listed here never outlives its item.
    void rebind()
    {
        MDecisionItem *item = anyItem();
        if (!item)
            return;
        if (item->GetDecision() != &d) {
            item->SetDecision(&d);
            return;
        }
        item->SetDecision(chance(50) ? &other : nullptr);
        if (other.GetData()->DataType().FieldNum() == 0)
            other.GetData()->DataType().AddStringField(anyName());
        MDataFieldValue v(anyValue());
        other.GetData()->SetFieldValueByIndex(v, 0, 0);
    }

    // The assignment copies the settings and the data value, and the field's content into
    // the target's own field, or into a new one when the target had none.
    void assignItem()
    {
        auto *target = static_cast<MColorDecisionItem *>(anyItem());
        if (target && target->GetDecision() == &d && chance(25)) {
            target->RemoveField();
            return;
        }
        auto *source = static_cast<MColorDecisionItem *>(anyItem());
        if (!target || !source || target == source || source->GetDecision() != &d ||
            target->GetDecision() != &d || !source->GetField() ||
            typeid(*target) != typeid(*source))
            return;
        *target = *source;
        reference.dataValues[target] = reference.dataValues[source];
    }

    // The decision read back from its own XML form: new items, a rebuilt data set.
    void persist()
    {
        QDomDocument doc;
        QDomElement e = doc.createElement(d.TagName());
        d.WriteXml(&e);
        d.ReadXml(&e);
        d.UpdateGroupItems();
        reference.dataValues.clear();
    }

    std::mt19937 random;
    MColorDecision other;
    MColorDecision d;
    Reference reference;
    std::vector<MDecisionItem *> loose;
};

TEST(DecisionDifferential, SelectionMatchesTheReferenceAfterEveryChange)
{
    const int seeds = envCount("KELVORA_DIFFERENTIAL_SEEDS", defaultSeeds);
    const int steps = envCount("KELVORA_DIFFERENTIAL_STEPS", defaultSteps);
    for (int seed = 0; seed < seeds; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        ChangeSequence run{static_cast<unsigned>(seed)};
        for (int step = 0; step < steps; ++step) {
            const char *what = run.change();
            run.check(what, step);
            if (testing::Test::HasFailure())
                return;
        }
    }
}

} // namespace
