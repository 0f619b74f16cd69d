/*
 * Builds the tank table the model tests share, and gathers what Qt's model tester complains about.
 * A Tester empties the list, puts collect() in place of the message handler and then attaches Qt's
 * tester, whose warnings land in the list that problems() returns. The list and the saved handler
 * are common to all Testers, so only one may live at a time.
 */
#include "modeltesting.h"

#include "datamodel/mdatafieldtype.h"
#include "datamodel/mdataobject.h"

#include <QMutex>

namespace modeltesting {

namespace {

QMutex problemLock;
QStringList collected;
QtMessageHandler previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Takes only the model tester's own messages; others go on to the handler that was there
    // before.
    if (type != QtDebugMsg && context.category && QByteArray(context.category) == "qt.modeltest") {
        QMutexLocker lock(&problemLock);
        collected.append(message);
        return;
    }
    previousHandler(type, context, message);
}

MDataFieldType *addField(MDataType &type, const char *name, const char *alias, int valueType)
{
    auto *f = new MDataFieldType;
    f->name = QLatin1String(name);
    f->alias = QLatin1String(alias);
    f->valueTypeId = valueType;
    type.AddField(f);
    return f;
}

} // namespace

void makeTankType(MDataSet &set)
{
    // The fields must be added in the order of the Column enum, since the tests use its values as
    // field indexes.
    MDataType &type = set.DataType();
    addField(type, "Name", "Tank", QMetaType::QString);
    addField(type, "Level", "Level (%)", QMetaType::Int);
    addField(type, "Pressure", "Pressure (bar)", QMetaType::Int);
    addField(type, "Volume", "", QMetaType::Double);
    MDataFieldType *mode = addField(type, "Mode", "Mode", QMetaType::Int);
    mode->AddEnum(QStringLiteral("0"), QStringLiteral("off"));
    mode->AddEnum(QStringLiteral("1"), QStringLiteral("on"));
}

int addTank(MDataSet &set, const QString &name, int level, int pressure, double volume, int mode)
{
    // One past the last record, so the first write below creates the new one.
    const int row = set.DataNum();
    const QVariant values[] = {name, level, pressure, volume, mode};
    for (int i = 0; i < 5; ++i) {
        MDataFieldValue v(values[i]);
        set.SetFieldValueByIndex(v, i, row);
    }
    // The values count as loaded, not edited, so a flag found later comes from the test.
    for (MDataFieldValue &v : set.DataAt(row)->GetFieldList())
        v.changed = false;
    return row;
}

Tester::Tester(QAbstractItemModel *model)
{
    {
        // The lock must be released before the tester is built: collect() takes the same mutex.
        QMutexLocker lock(&problemLock);
        collected.clear();
    }
    // Installed first, because the tester already checks the model while it is constructed.
    previousHandler = qInstallMessageHandler(collect);
    tester = std::make_unique<QAbstractItemModelTester>(
        model, QAbstractItemModelTester::FailureReportingMode::Warning);
}

Tester::~Tester()
{
    // The tester goes before the handler, so its last messages are still collected.
    tester.reset();
    qInstallMessageHandler(previousHandler);
}

QStringList Tester::problems() const
{
    QMutexLocker lock(&problemLock);
    return collected;
}

} // namespace modeltesting
