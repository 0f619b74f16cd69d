// Shows a data set of tanks in a table model, colors the level column by the sample decision,
// edits a cell as a view would, and reports a change made behind the model's back.
// usage: model FILE   (examples/data/tank-level.xml)
#include <datamodel/mdatafieldtype.h>
#include <datamodel/mdataobject.h>
#include <datamodel/mdataset.h>
#include <decision/mcolordecision.h>
#include <model/mdatasetmodel.h>

#include <QDomDocument>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

namespace {

void addField(MDataSet &set, const char *name, const char *alias, int valueType)
{
    auto *f = new MDataFieldType; // owned by the data type once added
    f->name = QLatin1String(name);
    f->alias = QLatin1String(alias);
    f->valueTypeId = valueType;
    set.DataType().AddField(f);
}

void addTank(MDataSet &set, const QString &name, int level, int pressure)
{
    const int row = set.DataNum();
    MDataFieldValue v(name);
    set.SetFieldValueByIndex(v, 0, row);
    v = MDataFieldValue(level);
    set.SetFieldValueByIndex(v, 1, row);
    v = MDataFieldValue(pressure);
    set.SetFieldValueByIndex(v, 2, row);
}

void printRow(const MDataSetModel &model, int row)
{
    const QModelIndex level = model.index(row, 1);
    const QVariant background = model.data(level, Qt::BackgroundRole);
    std::printf("%s: level %s, pressure %s, color %s%s\n",
                qPrintable(model.data(model.index(row, 0)).toString()),
                qPrintable(model.data(level).toString()),
                qPrintable(model.data(model.index(row, 2)).toString()),
                background.isValid() ? qPrintable(background.value<QColor>().name()) : "none",
                model.data(level, MDataSetModel::FlashRole).toBool() ? ", flashing" : "");
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return 1;
    MColorDecision decision;
    QDomElement root = doc.documentElement();
    decision.ReadXml(&root);
    decision.UpdateGroupItems();

    MDataSet set;
    addField(set, "Name", "Tank", QMetaType::QString);
    addField(set, "Level", "Level (%)", QMetaType::Int);
    addField(set, "Pressure", "Pressure (bar)", QMetaType::Int);
    addTank(set, QStringLiteral("T1"), 97, 12);
    addTank(set, QStringLiteral("T2"), 60, 4);
    set.SetChanged(false); // as an agent leaves a set it has just read

    MDataSetModel model(&set); // shows the set; owns neither it nor the decision
    model.setColorDecision(1, &decision);
    std::printf("columns: %s, %s, %s\n", qPrintable(model.headerData(0, Qt::Horizontal).toString()),
                qPrintable(model.headerData(1, Qt::Horizontal).toString()),
                qPrintable(model.headerData(2, Qt::Horizontal).toString()));
    printRow(model, 0);
    printRow(model, 1);

    // An edit as a view makes it: converted to the field's type, flagged for UpdateData.
    const bool accepted = model.setData(model.index(1, 1), QStringLiteral("3"));
    const bool refused = !model.setData(model.index(1, 2), QStringLiteral("high"));
    std::printf("edit 3: %s, edit high: %s, changed: level %d, pressure %d\n",
                accepted ? "accepted" : "refused", refused ? "refused" : "accepted",
                set.DataAt(1)->GetFieldList().at(1).changed,
                set.DataAt(1)->GetFieldList().at(2).changed);
    printRow(model, 1);

    // A change behind the model's back reaches the views with refresh().
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [](const QModelIndex &from, const QModelIndex &to) {
                         std::printf("changed: row %d, columns %d to %d\n", from.row(),
                                     from.column(), to.column());
                     });
    MDataFieldValue pressure(0);
    set.SetFieldValueByIndex(pressure, 2, 0);
    model.refresh();
    printRow(model, 0);
    return 0;
}
