/*
 * Pins the default values of the plain records that forms and engine exchange, and shows that
 * copying a document copies its nested lists by value. It needs no store or clock.
 */
#include "app/utils/inventory_records/document_records.h"
#include "app/utils/inventory_records/stock_update_records.h"

#include <gtest/gtest.h>

// The records start as the forms and the engine expect them, and copy as whole values.
TEST(EngineRecords, StartAsANewLineOrRowAndCopyWhole)
{
    const DocProduct line;
    EXPECT_EQ(line.qty, QStringLiteral("1"));
    EXPECT_EQ(line.count, 1);
    EXPECT_EQ(line.measure, QStringLiteral("1"));
    EXPECT_TRUE(line.billOfMaterials.isEmpty());

    const StockActionRowData row;
    EXPECT_FALSE(row.needsConsumption);
    EXPECT_FALSE(row.billOfMaterials.has_value());

    BillOfMaterialItemForUI bom;
    bom.name = QStringLiteral("Steel");
    // Offering a batch does not select it: both selection lists stay empty until something fills
    // them.
    bom.availableBatches.append(BomBatchItem{QStringLiteral("S-1"), 3.0, QStringLiteral("inv1"), {}});
    EXPECT_TRUE(bom.selectedBatches.isEmpty());
    EXPECT_TRUE(bom.selectedBatchNos.isEmpty());

    DocumentData data;
    data.products.append(line);
    data.products[0].billOfMaterials.append(bom);
    // Qt lists share their data until one side writes. The change made three levels down in the
    // copy must detach each level, or the original document would change with it.
    DocumentData copy = data;
    copy.products[0].billOfMaterials[0].selectedBatchNos.append(QStringLiteral("S-1"));
    EXPECT_NE(copy, data);
    EXPECT_TRUE(data.products[0].billOfMaterials[0].selectedBatchNos.isEmpty());

    const DocumentResponse refused{
        false, QStringLiteral("Please add products\nAdd products to continue"), {}, std::nullopt};
    EXPECT_FALSE(refused.doc.has_value());
    const StockUpdateResponse moved{true, QString(), {}, QMap<QString, QList<int>>{{QStringLiteral("s1"), {2}}}};
    EXPECT_EQ(moved.batchSeqMap->value(QStringLiteral("s1")), QList<int>{2});
}
