/*
 * Checks how the batch maker's rows are loaded, ordered and turned into saved specifications,
 * first on the row model alone and at the end through the dialog itself. Tests that need the
 * store's schemas set up the line first and then load from it, since loading merges the line's
 * saved rows with the stored schemas. Others build the rows by hand, which fixes their order and
 * lets one rule be tried with several inputs. Results are read from the row list, from the list of
 * schemas still on offer, or from what okay() returns.
 */
#include "app/database/models/batch_specificationschema_db.h"
#include "app/database/schema/tables.h"
#include "app/modules/inventory/controllers/batch_maker_rows.h"
#include "app/modules/inventory/views/batch_maker.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/screen_driver.h"
#include "fixtures/user_input.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

batch_specification_schema_info schema(const QString& id, const QString& name, int type, bool isDefault,
                                       const QString& options = "[]")
{
    // The options go before the type here, the reverse of this helper's own parameters. They are
    // JSON array text, so a schema without choices passes "[]".
    return {id, name, options, type, 0, enumIndex(ProductType::sales), isDefault};
}

// A store with three sale schemas: the default text "Size", the default options "Colour", and
// "Grade" added from a batch maker earlier.
class BatchMakerRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store.run([](sql::Connection& c) {
            c.insert(schema("size", "Size", 1, true));
            c.insert(schema("colour", "Colour", 2, true, R"(["Red","Blue"])"));
            c.insert(schema("grade", "Grade", 1, false));
        });
        line.id = "batch-row";
        line.productType = ProductType::sales;
    }
    // Loading is asynchronous and reads the line as it stands at the call, so a test fills
    // line.batchSpecifications before it calls this.
    BatchMakerRows open() { return await(BatchMakerRows::load(line)); }

    EncryptedStore store;
    DocProduct line;
};

TEST_F(BatchMakerRowsTest, OpeningKeepsTheLinesRowsAddsTheDefaultsAndOffersTheRest)
{
    // One saved row points at the stored schema "grade", the other at "missing", which SetUp never
    // inserts. One kept row plus the two defaults gives the three rows expected below.
    line.batchSpecifications = {{"kept", "A", 1, false, 0, "batch-row", "grade"},
                                {"gone", "B", 1, true, 1, "batch-row", "missing"}};
    const BatchMakerRows rows = open();
    QStringList names;
    for (const CustomBatchOption& row : rows.rows)
        names << row.name;
    ASSERT_EQ(rows.rows.size(), 3) << "a row whose schema is gone is left out";
    EXPECT_EQ(names[0], "Grade");
    // The saved row has to come first, but the two defaults may follow in either order, so they
    // are sorted before the comparison.
    names.removeFirst();
    names.sort();
    EXPECT_EQ(names, (QStringList{"Colour", "Size"}));
    EXPECT_EQ(rows.rows[0].id, "kept");
    EXPECT_EQ(rows.rows[0].text, "A");
    EXPECT_FALSE(rows.rows[0].selected);
    // Nothing is left to offer: the saved row already uses Grade, and both defaults have rows of
    // their own.
    EXPECT_TRUE(rows.offered.isEmpty());
    for (const CustomBatchOption& row : rows.rows) {
        if (row.name == "Colour") {
            EXPECT_EQ(row.options, (QStringList{"Red", "Blue"}));
        }
        // Rows added from defaults start ticked and without a value, even Colour, which has
        // choices to pick from. The saved Grade row is excluded because it keeps its own text and
        // its unticked state.
        if (row.name != "Grade") {
            EXPECT_TRUE(row.selected && row.text.isEmpty() && !row.chosenValue);
        }
    }
}

TEST_F(BatchMakerRowsTest, OkayCountsABlankRowsPlaceButDropsIt)
{
    struct Case {
        QString middle;
        QList<int> orders;
    };
    // A middle row of spaces is dropped but still uses up a number, so X and Z get 0 and 2. A
    // middle row with no text at all uses none, so they get 0 and 1.
    for (const Case& c : {Case{"   ", {0, 2}}, Case{"", {0, 1}}}) {
        BatchMakerRows rows("batch-row", ProductType::sales);
        for (const char* id : {"a", "b", "c"})
            rows.rows.append(CustomBatchOption{id, id, id, {}, 1, {}, std::nullopt, true, {}});
        rows.rows[0].text = " X ";
        rows.rows[1].text = c.middle;
        rows.rows[2].text = "Z";
        QList<int> orders;
        for (const batch_specification_info& made : rows.okay()) {
            // A missing order turns into -1, which neither expected list contains, so it fails the
            // comparison instead of dereferencing an empty optional.
            orders << made.order.value_or(-1);
            EXPECT_EQ(made.inventoryId, "batch-row");
        }
        EXPECT_EQ(orders, c.orders) << "middle: '" << c.middle.toStdString() << "'";
        // The text " X " comes back without its outer spaces. value(0) gives a default object if
        // the list is empty, so a failure is reported and not a crash.
        EXPECT_EQ(rows.okay().value(0).value, "X");
    }
}

TEST_F(BatchMakerRowsTest, MovedUntickedAndChosenRowsComeBackAsTheyStand)
{
    // With no saved rows on the line, only the two defaults are shown and Grade remains on offer.
    BatchMakerRows rows = open();
    ASSERT_EQ(rows.rows.size(), 2);
    ASSERT_TRUE(rows.addRowFor(rows.offered[0]));
    // offered[0] is read again here, so the entry must stay in the list after it was added. The
    // refused second call adds no row, which the count of three values below confirms.
    EXPECT_FALSE(rows.addRowFor(rows.offered[0])) << "Already added";
    // Colour gets both a text and a chosen value. The expected "Blue" shows that the chosen value
    // wins over the text for that row.
    for (CustomBatchOption& row : rows.rows) {
        row.text = row.name;
        if (row.name == "Colour")
            row.chosenValue = "Blue";
    }
    rows.moveShownRow(2, 0); // the added Grade to the top
    // Index 0 is Grade only because of the move just above. Unticking a row doesn't drop it: it is
    // still returned, with selected false.
    rows.rows[0].selected = false;
    QStringList values;
    for (const batch_specification_info& made : rows.okay())
        values << QString("%1:%2:%3").arg(made.value).arg(*made.order).arg(made.selected ? "true" : "false");
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values.value(0), "Grade:0:false");
    // Colour may stand before or after Size, so both remaining places are accepted.
    EXPECT_TRUE(values.contains("Blue:1:true") || values.contains("Blue:2:true"));
}

TEST_F(BatchMakerRowsTest, ADropCountsTheShownRowsOnlySoAHiddenRowMovesNothingElse)
{
    struct Case {
        qsizetype from;
        qsizetype to;
        const char* order; // the rows' names afterwards; "n" is hidden (type none)
    };
    // Positions count a, b and c as 0, 1 and 2, skipping n. Moving 2 to 0 puts c before a and
    // gives "canb"; moving 0 to 2 puts a after c and gives "nbca". Position 3 is past the last
    // shown row although the full list has four, so that move changes nothing.
    for (const Case& c : {Case{2, 0, "canb"}, Case{0, 2, "nbca"}, Case{1, 2, "ancb"}, Case{2, 1, "ancb"},
                          Case{0, 0, "anbc"}, Case{3, 0, "anbc"}}) {
        BatchMakerRows rows("batch-row", ProductType::sales);
        for (const char* id : {"a", "n", "b", "c"})
            rows.rows.append(
                CustomBatchOption{id, id, id, {}, QLatin1String(id) == "n" ? 0 : 1, id, std::nullopt, true, {}});
        rows.moveShownRow(c.from, c.to);
        QString order;
        for (const CustomBatchOption& row : rows.rows)
            order += row.name;
        EXPECT_EQ(order, QLatin1String(c.order)) << c.from << " to " << c.to;
    }
}

TEST_F(BatchMakerRowsTest, ARemovedRowsSchemaIsOfferedAgainAtTheTop)
{
    BatchMakerRows rows = open();
    const qsizetype before = rows.offered.size();
    // The line has no saved rows, so whichever row is first came from a default schema. The
    // removed schema is returned and also put at the head of the offered list.
    const batch_specification_schema_info removed = rows.removeRow(0);
    EXPECT_TRUE(removed.isdefualt);
    ASSERT_EQ(rows.offered.size(), before + 1);
    EXPECT_EQ(rows.offered[0].id, removed.id);
    EXPECT_EQ(BatchMakerRows::entryText(schema("x", "Colour", 2, true)), "Colour(Options)");
    EXPECT_EQ(BatchMakerRows::entryText(schema("x", "Size", 1, true)), "Size(Text)");
    // One match for Size and one for Grade make 2, so a search takes part of a name and ignores
    // case in both directions.
    EXPECT_EQ(rows.offeredMatching("SIZ").size() + rows.offeredMatching("gra").size(), 2);
}

} // namespace

// A text row keeps the schema's name above its field once the user typed a value: the value alone
// would not say what it is.
TEST_F(BatchMakerRowsTest, ATypedTextRowStillShowsItsSchemasName)
{
    QWidget window;
    window.resize(1366, 768);
    window.show();
    QApplication::setActiveWindow(&window);
    // The result is held and not awaited, because it becomes ready only once the dialog is closed,
    // and the dialog still has to be driven.
    auto made = BatchMaker::getDialog(line, &window);
    QDialog* maker = ScreenDriver::waitForDialog(QStringLiteral("Batch Specifications"));
    ASSERT_TRUE(maker);
    UserInput::settle();
    auto* size = maker->findChild<QLineEdit*>(QStringLiteral("Size"));
    ASSERT_TRUE(size);
    UserInput::click(size);
    UserInput::type(QStringLiteral("RB-1"), size);
    ASSERT_EQ(size->text(), QStringLiteral("RB-1"));
    QStringList shown;
    // The caption is found through its buddy link to the field, and hidden labels are left out, so
    // the check covers what the user sees.
    for (const QLabel* label : maker->findChildren<QLabel*>())
        if (label->isVisible() && label->buddy() == size)
            shown << label->text();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Size")});
    maker->reject();
    // Pending events have to run after the rejection before the result can be expected to be
    // ready.
    UserInput::settle();
    EXPECT_TRUE(made.isReady());
}
