// A column colored by the sample tank-level decision: the colors a view paints at the rules'
// boundaries, the flash role, and the colors a refresh reports as changed.
#include "modeltesting.h"

#include "decision/mcolordecision.h"
#include "model/mdatasetmodel.h"
#include "support/samplefiles.h"

#include <QColor>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace modeltesting;

namespace {

struct ColorCase
{
    int level;
    int pressure;
    const char *color; // empty: no rule holds
    bool flashing;
};

// The sample's rules, top to bottom: Pressure >= 12 flashes red; Level >= 90 && Pressure >= 8
// orange; Level < 5 || Pressure < 1 blue; Level >= 50 yellow; Level >= 10 green.
const ColorCase boundaryCases[] = {
    {90, 8, "#ff8000", false},  {89, 8, "#ffff00", false}, {90, 7, "#ffff00", false},
    {50, 4, "#ffff00", false},  {49, 4, "#00ff00", false}, {10, 4, "#00ff00", false},
    {9, 4, "", false},          {5, 1, "", false},         {4, 1, "#0000ff", false},
    {9, 0, "#0000ff", false},   {90, 12, "#ff8000", true}, {9, 12, "", true},
    {60, 11, "#ffff00", false},
};

class ColorTest : public ::testing::Test
{
protected:
    ColorTest()
    {
        QDomElement root = testsupport::sampleElement(QStringLiteral("tank-level.xml"));
        decision.ReadXml(&root);
        decision.UpdateGroupItems();
        makeTankType(set);
        for (const ColorCase &c : boundaryCases)
            addTank(set, QStringLiteral("T"), c.level, c.pressure);
        model.setDataSet(&set);
    }

    MColorDecision decision;
    MDataSet set;
    MDataSetModel model;
};

TEST_F(ColorTest, BackgroundIsTheDecisionsColorForTheRecord)
{
    Tester tester(&model);
    model.setColorDecision(Level, &decision);
    EXPECT_EQ(model.colorDecision(Level), &decision);
    EXPECT_EQ(model.colorDecision(Pressure), nullptr);
    for (int row = 0; row < model.rowCount(); ++row) {
        const ColorCase &c = boundaryCases[row];
        SCOPED_TRACE(testing::Message() << "Level " << c.level << ", Pressure " << c.pressure);
        const QModelIndex cell = model.index(row, Level);
        const QVariant background = model.data(cell, Qt::BackgroundRole);
        if (*c.color) {
            ASSERT_TRUE(background.canConvert<QColor>());
            EXPECT_EQ(background.value<QColor>().name(), QLatin1String(c.color));
        } else {
            EXPECT_FALSE(background.isValid());
        }
        EXPECT_FALSE(model.data(cell, Qt::ForegroundRole).isValid());
        EXPECT_EQ(model.data(cell, MDataSetModel::FlashRole).toBool(), c.flashing);
        EXPECT_EQ(model.data(cell, MDataSetModel::FlashColorRole).value<QColor>().name(),
                  c.flashing ? QStringLiteral("#ff0000") : QStringLiteral("#000000"));
        // Other columns stay uncolored.
        EXPECT_FALSE(model.data(model.index(row, Pressure), Qt::BackgroundRole).isValid());
        EXPECT_FALSE(model.data(model.index(row, Pressure), MDataSetModel::FlashRole).toBool());
    }
    EXPECT_EQ(tester.problems(), QStringList());
}

TEST_F(ColorTest, TextColorByChoiceAndDetaching)
{
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setColorDecision(Pressure, &decision, MDataSetModel::Foreground);
    ASSERT_EQ(changed.count(), 1);
    const QModelIndex cell = model.index(0, Pressure);
    EXPECT_EQ(model.data(cell, Qt::ForegroundRole).value<QColor>().name(),
              QStringLiteral("#ff8000"));
    EXPECT_FALSE(model.data(cell, Qt::BackgroundRole).isValid());
    model.setColorDecision(Pressure, nullptr);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(model.data(cell, Qt::ForegroundRole).isValid());
}

TEST_F(ColorTest, AChangeOfAnyTestedFieldReportsTheColoredCell)
{
    model.setColorDecision(Level, &decision);
    Tester tester(&model);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Row 1 (Level 89): the pressure alone turns the level cell from yellow to blue.
    MDataFieldValue v(0);
    set.SetFieldValueByIndex(v, Pressure, 1);
    model.refresh();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>(), model.index(1, Level));
    EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>(), model.index(1, Pressure));
    EXPECT_EQ(model.data(model.index(1, Level), Qt::BackgroundRole).value<QColor>().name(),
              QStringLiteral("#0000ff"));
    // An edit through the model reports the colored cell with it.
    changed.clear();
    ASSERT_TRUE(model.setData(model.index(1, Pressure), 8));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>(), model.index(1, Level));
    EXPECT_EQ(model.data(model.index(1, Level), Qt::BackgroundRole).value<QColor>().name(),
              QStringLiteral("#ffff00"));
    // A change of a field the decision does not test leaves the colored cell alone.
    changed.clear();
    MDataFieldValue volume(8.0);
    set.SetFieldValueByIndex(volume, Volume, 1);
    model.refresh();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>(), model.index(1, Volume));
    EXPECT_EQ(tester.problems(), QStringList());
}

} // namespace
