// The grid model may outlive its table: the table's destruction notice empties
// the model, so views need not go before the tables in a fixed order.

#include "engine/databasegrid.h"
#include "ui/databasegridmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTableView>
#include <gtest/gtest.h>

#include <memory>

TEST(DatabaseGridModel, OutlivesItsTableAndShowsNothingAfterwards) {
    auto table = std::make_unique<TDatabaseGrid>();
    table->setDatabaseColumns("ID|Name");
    table->AddRecord("1|Alpha");
    table->AddRecord("2|Beta", 0);

    DatabaseGridModel model(*table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    DatabaseGridModel second(*table); // two models observe the same table
    QTableView view;
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    view.viewport()->grab();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1, 1), Qt::DisplayRole).toString(), "Beta");

    table->setCell(1, 1, "Gamma"); // both models hear of it
    EXPECT_EQ(second.data(second.index(0, 1), Qt::DisplayRole).toString(), "Gamma");

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    table.reset();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_FALSE(model.hasTable());
    EXPECT_FALSE(second.hasTable());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).isValid());
    view.viewport()->grab(); // painting an empty model touches no table
}
