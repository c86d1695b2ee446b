#include "app/modules/products/controllers/add_product_controller.h"
#include "app/modules/products/views/add_bom.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/themed_app.h"
#include "fixtures/user_input.h"

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

// A component's unit box with no unit chosen shows no unit: its category names it above, not
// inside, where it would read as the unit chosen.
TEST(AddBomUnit, ABoxWithNoUnitChosenShowsNoneAndIsLabelledByItsCategoryAbove)
{
    EncryptedStore store;
    ThemedApp theme;
    auto controller = std::make_shared<AddProductController>(std::nullopt, std::nullopt, ProductType::sales);
    auto row = std::make_shared<PurchaseProducts>();
    row->id = QStringLiteral("line-1");
    row->name = QStringLiteral("Steel Rod");
    row->code = QStringLiteral("P_001");
    row->baseUnit = 4; // weight
    controller->bomRows.assign({row});
    AddBom bom(controller);
    bom.resize(900, 300);
    bom.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bom));
    UserInput::settle();
    auto* box = bom.table()->findChild<QComboBox*>();
    ASSERT_TRUE(box);
    const QImage drawn = box->grab().toImage();
    int dark = 0;
    // The words' place, left of the arrow: no dark pixel of a word there.
    for (int y = 6; y < drawn.height() - 6; ++y)
        for (int x = 6; x < drawn.width() - 30; ++x)
            dark += QColor(drawn.pixel(x, y)).lightness() < 100;
    EXPECT_EQ(dark, 0) << "the box reads as if a unit were chosen";
    const QLabel* caption = nullptr;
    for (const QLabel* label : bom.findChildren<QLabel*>())
        if (label->buddy() == box)
            caption = label;
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->text(), QStringLiteral("Weight"));
    EXPECT_TRUE(caption->isVisible());

    box->setFocus();
    UserInput::key(Qt::Key_Down, box);
    EXPECT_EQ(row->unit(), 0) << "choosing still sets the unit";
}
