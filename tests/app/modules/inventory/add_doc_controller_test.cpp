/*
 * Exercises the controller behind the document form against an encrypted store with seeded
 * materials: loading, picking products, field checks, saving, editing a header and pushing to a
 * server. A test opens a controller, fills it as the form would, and calls onSubmit, which checks
 * the input, asks for confirmation and then writes. The save continues after the answer, so tests
 * wait for the close callback and let the store settle before reading rows. Prompts, closing,
 * label printing and the push are replaced by recorders; a derived fixture keeps the real push and
 * runs against a local record server.
 */
#include "app/connection/pocketbase_service.h"
#include "app/database/models/inventory_db.h"
#include "app/database/models/preference_db.h"
#include "app/database/schema/tables.h"
#include "app/modules/inventory/controllers/add_doc_controller.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/utils/document_manager.h"
#include "app/utils/document_messages.h"
#include "app/domain/unit_of_measures.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/material_store.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/server_accounts.h"
#include "fixtures/user_input.h"
#include "platform/pocketbase/record_service.h"
#include "platform/core/clock.h"
#include "platform/navigation/navigator.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Keeps what the controller tells the user and answers its questions with `answer`.
class AddDocPrompts : public nav::UserPrompts {
public:
    // Registers itself as the navigator's single prompt target for as long as it lives; the
    // destructor withdraws the pointer so that the navigator never keeps one to a destroyed
    // object.
    AddDocPrompts() { nav::Navigator::instance().setPrompts(this); }
    ~AddDocPrompts() override { nav::Navigator::instance().setPrompts(nullptr); }
    void showMessage(const QString& message) override { messages << message; }
    // Answers at once, inside the call, so a test must set `answer` before it submits. The
    // questions are kept apart from the messages to show whether a refusal came before or after
    // the confirmation.
    void confirm(const QString&, const QString& message, std::function<void(bool)> onAnswer) override
    {
        questions << message;
        onAnswer(answer);
    }
    bool answer = true;
    QStringList messages;
    QStringList questions;
};

// The material store at 10 March 2024 12:00.
class AddDocControllerTest : public ::testing::Test {
protected:
    // The departments are stored before any controller is opened, because loading a controller
    // depends on them. With stage 15 as the purchase department, received pieces are saved with
    // state 15.
    void SetUp() override
    {
        store.run(MaterialStore::seed);
        departments(R"([{"stage":3,"name":"Moulding"}])", R"([{"stage":15,"name":"Store"}])");
    }

    // Replaces both department lists, each a JSON array of stage numbers and names, for
    // controllers opened afterwards.
    static void departments(const QString& sale, const QString& purchase)
    {
        await(PreferenceDB::instance().putString(Preferences::saleStages, sale));
        await(PreferenceDB::instance().putString(Preferences::purchaseStages, purchase));
    }

    // Makes a loaded controller whose exits lead back to this fixture. The callbacks capture the
    // fixture, so a controller must not outlive the test. With a docId the form edits that
    // document.
    std::shared_ptr<AddDocController> open(GenerateDocMode mode, DocTypes type,
                                           std::optional<QString> docId = std::nullopt)
    {
        auto controller = std::make_shared<AddDocController>(mode, type, docId);
        controller->closeScreen = [this] { ++closed; };
        controller->openPrintLabels = [this](const QString& batch) { labelsFor << batch; };
        // Decided when the controller is opened, so realPush has to be set before; otherwise the
        // push is just counted.
        if (!realPush)
            controller->startInventoryPush = [this] { ++pushes; };
        // Awaited so that a test gets the document number, catalogue and settings already in
        // place.
        await(controller->load());
        return controller;
    }

    product_info product(const QString& id)
    {
        // value(0) gives a default product when the id is unknown, so a mistyped id shows up later
        // as an odd line and not as an error here.
        return store.run([&](sql::Connection& c) { return c.select<product_info>("id = ?", {id}).value(0); });
    }

    // An inward document of Resin (2 pieces of 1.5 kg) and Dye (1 piece of 500 g) from supplier "sup".
    std::shared_ptr<AddDocController> typedInward()
    {
        auto controller = open(GenerateDocMode::bulk, DocTypes::inward);
        controller->client = client_info{"sup", "Supplier One"};
        await(controller->onProductSelected(product("resin")));
        await(controller->onProductSelected(product("dye")));
        controller->setQuantity(0, "2");
        controller->setMeasure(0, "1.5");
        // The line's batch number is made from these specification values, here RB-7; the row also
        // names the id of the line it belongs to.
        controller->setBatchSpecifications(0, {{"s1", "RB-7", 1, true, 0, controller->lines[0].id, "schema"}});
        // Dye's quantity is left as the controller sets it, which is one piece.
        controller->setMeasure(1, "500");
        controller->setUnit(1, 3); // gram
        controller->setBatchSpecifications(1, {{"s2", "DB-7", 1, true, 0, controller->lines[1].id, "schema"}});
        controller->billNumber = "BILL-9";
        return controller;
    }

    // The save runs on from the confirmation's answer.
    void waitForClose()
    {
        (void)QTest::qWaitFor([&] { return closed > 0; }, 10000);
        // Closing is reported by a callback, and store work may still be queued behind it;
        // settling lets the test read the final rows.
        store.settle();
    }

    // The text is pasted into the statement as it stands, so a caller may add a condition, as in
    // "inventory_doc_info WHERE type = 2".
    int count(const char* table)
    {
        return store.run([&](sql::Connection& c) {
            return c.queryValue(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
        });
    }

    // Declared first and therefore destroyed last, after the clock and the prompts.
    EncryptedStore store;
    // The fixed day decides the day-of-year part of automatic batch numbers and the time of day of
    // a new document.
    Clock::Fixed clock{QDateTime(QDate(2024, 3, 10), QTime(12, 0))};
    AddDocPrompts prompts;
    int closed = 0;
    int pushes = 0;
    bool realPush = false;
    QStringList labelsFor;
};

TEST_F(AddDocControllerTest, LoadOffersTheTypesProductsAndTheNextNumber)
{
    const auto inward = open(GenerateDocMode::bulk, DocTypes::inward);
    // Nothing has been saved yet, so numbering starts at 001.
    EXPECT_EQ(inward->docNumber, "DOC_001");
    QStringList names;
    for (const product_info& p : inward->catalogue.values())
        names << p.name;
    EXPECT_EQ(names, (QStringList{"Dye", "Resin"}));
    EXPECT_FALSE(inward->pickBoMNow());

    await(PreferenceDB::instance().putString(Preferences::lastDocNumber, "DOC_999"));
    const auto internal = open(GenerateDocMode::single, DocTypes::internal);
    // Three digits are the least width, not the limit: after 999 the number grows to 1000 instead
    // of wrapping or being cut.
    EXPECT_EQ(internal->docNumber, "DOC_1000");
    ASSERT_EQ(internal->catalogue.size(), 1);
    EXPECT_TRUE(internal->pickBoMNow()) << "no staging department: material is consumed at once";
}

TEST_F(AddDocControllerTest, AnInwardDocumentIsWrittenAsTheEnginePreparedItAndNumbersMoveOn)
{
    const auto controller = typedInward();
    await(controller->onSubmit());
    // The question is already recorded when onSubmit returns, while the writing goes on
    // afterwards; hence the wait on the next line.
    EXPECT_EQ(prompts.questions, QStringList{"Do you want to create this document?"});
    waitForClose();
    EXPECT_EQ(prompts.messages.value(0), "Document saved successfully");
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(pushes, 1);
    EXPECT_TRUE(labelsFor.isEmpty()) << "labels follow a production only";

    const auto docs = store.run([](sql::Connection& c) { return c.select<inventory_doc_info>("dc_no = 'DOC_001'"); });
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].invoiceNo, "BILL-9");
    EXPECT_EQ(docs[0].clientId, "sup");
    // The order is by text: "[15,15]" comes before "[15]" because a comma sorts before a closing
    // bracket, so index 0 is Resin with its two pieces.
    const auto statuses = store.run([&](sql::Connection& c) {
        return c.select<inventory_status_info>(
            "inventory_id IN (SELECT id FROM inventory_info WHERE inventory_doc_id = ?) ORDER BY states_map",
            {docs[0].id});
    });
    ASSERT_EQ(statuses.size(), 2);
    EXPECT_EQ(statuses[0].statesMap, "[15,15]");
    // One value for each piece, in the same order as the states.
    EXPECT_EQ(statuses[0].unitValue, "[1.5,1.5]");
    EXPECT_EQ(statuses[1].statesMap, "[15]");
    // Typed as 500 gram and stored as 0.5, since values are kept in kilogram.
    EXPECT_EQ(statuses[1].unitValue, "[0.5]");
    EXPECT_EQ(count("batch_specification_info"), 2);
    // Saving records the number that was used; the next form counts on from it and offers DOC_002.
    EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::lastDocNumber)), "DOC_001");
    EXPECT_EQ(open(GenerateDocMode::bulk, DocTypes::inward)->docNumber, "DOC_002");
}

TEST_F(AddDocControllerTest, AnsweringNoOrARefusalWritesNothingAndKeepsTheForm)
{
    prompts.answer = false;
    const auto controller = typedInward();
    await(controller->onSubmit());
    store.settle();
    // The one row is the batch the store was seeded with, so nothing was added.
    EXPECT_EQ(count("inventory_info"), 1);

    prompts.answer = true;
    // The value is changed in place and the list handed back to the controller, because the batch
    // number is remade when the specifications are set. R-1 is free within the form, so the clash
    // is found against the store.
    controller->lines[1].batchSpecifications[0].value = "R-1"; // already stored
    controller->setBatchSpecifications(1, controller->lines[1].batchSpecifications);
    await(controller->onSubmit());
    EXPECT_EQ(prompts.messages.last(), "Batch number R-1 already exist");
    // After a refusal the lines and their typed values are still there, so the user can correct
    // the number and submit again.
    EXPECT_EQ(controller->lines.size(), 2);
    EXPECT_EQ(controller->lines[0].measure, "1.5");
    EXPECT_EQ(count("inventory_info"), 1);
}

TEST_F(AddDocControllerTest, TwoLinesWithOneBatchNumberAreReportedBeforeTheWrite)
{
    const auto controller = typedInward();
    // The batch maker refuses a number another line holds.
    EXPECT_FALSE(
        controller->setBatchSpecifications(1, {{"s3", "RB-7", 1, true, 0, controller->lines[1].id, "schema"}}));
    EXPECT_EQ(prompts.messages.last(), "This batch number is already used in this list");
    // A refused specification list changes nothing; the line keeps the number it had.
    EXPECT_EQ(controller->lines[1].batchNo, "DB-7");
    // Automatic rows may still make equal numbers; Submit names them.
    controller->lines[1].batchNo = "RB-7";
    await(controller->onSubmit());
    EXPECT_EQ(prompts.messages.last(), "Batch number RB-7 is used by two products");
    // Equal numbers are found before the confirmation, so the user is never asked about a document
    // that cannot be saved.
    EXPECT_TRUE(prompts.questions.isEmpty());

    // Two lines without a number are two missing numbers, not one shared number.
    for (const QString& missing : {QString(), QStringLiteral(" ")}) {
        // A blank counts as no number, the same as an empty text. The check for missing numbers
        // has to win over the check for equal ones, and it names the first line, Resin.
        controller->lines[0].batchNo = missing;
        controller->lines[1].batchNo = missing;
        await(controller->onSubmit());
        EXPECT_EQ(prompts.messages.last(), "Please enter batch number for Resin product");
    }
    EXPECT_TRUE(prompts.questions.isEmpty());
}

TEST_F(AddDocControllerTest, AtTheUnsyncedLimitNothingIsWrittenUntilASync)
{
    // A row with an action above 0 still waits to be sent. These 26 are one more than a save
    // accepts.
    store.run([](sql::Connection& c) {
        for (int i = 0; i < 26; ++i)
            c.insert(inventory_info{QString("w%1").arg(i), QString("W-%1").arg(i), 1, "resin", "doc-r"});
    });
    const auto controller = typedInward();
    await(controller->onSubmit());
    EXPECT_TRUE(prompts.questions.isEmpty());
    // The 26 rows and the seeded one; the form's two lines were not written, and no question was
    // asked.
    EXPECT_EQ(count("inventory_info"), 27);
    EXPECT_EQ(controller->lines.size(), 2);

    // Clearing one row's action stands in for a sync that sent it.
    store.run([](sql::Connection& c) { c.execute("UPDATE inventory_info SET action = 0 WHERE id = 'w0'"); });
    await(controller->onSubmit()); // 25 waiting still pass
    waitForClose();
    EXPECT_EQ(prompts.questions.size(), 1);
    // The 27 rows from before and the two new batches.
    EXPECT_EQ(count("inventory_info"), 29);
}

TEST_F(AddDocControllerTest, ASingleProductionConsumesTheChosenMaterialAndOpensLabels)
{
    const auto controller = open(GenerateDocMode::single, DocTypes::internal);
    await(controller->onProductSelected(product("tray")));
    await(controller->onProductSelected(product("resin")));
    // Single mode refuses a second product and keeps the first line, whereas bulk mode adds
    // another line.
    EXPECT_EQ(prompts.messages.last(), "You can only add one product. Please remove the existing product first.");
    ASSERT_EQ(controller->lines.size(), 1);
    ASSERT_EQ(controller->lines[0].billOfMaterials.size(), 1);
    // A reference into the controller's first line; it holds as long as no line is added or
    // removed, which is the case until the selection is made below.
    const BillOfMaterialItemForUI& bom = controller->lines[0].billOfMaterials[0];
    ASSERT_EQ(bom.availableBatches.size(), 1);
    controller->setQuantity(0, "2");
    controller->setBatchSpecifications(0, {{"s1", "T-1", 1, true, 0, controller->lines[0].id, "schema"}});

    await(controller->onSubmit());
    // No batch has been chosen for the material yet, so the available quantity counts as too small
    // although the store has stock.
    EXPECT_EQ(prompts.messages.last(), "Required quantity is greater than available quantity for Resin");

    controller->setBillOfMaterialSelection(0, 0, bom.availableBatches);
    await(controller->onSubmit());
    waitForClose();
    EXPECT_EQ(labelsFor, QStringList{"T-1"});
    const auto resin = store.run(MaterialStore::resinRows);
    // Consumption adds a new status row and leaves the former one as history, so index 1 is the
    // current state.
    ASSERT_EQ(resin.size(), 2);
    EXPECT_EQ(resin[1].statesMap, "[17,15,15]");
    // The first piece is used up and moves to state 17 with nothing left; 2.0 and 3.0 remain in
    // state 15. The 4.0 taken for the two trays is recorded as used.
    EXPECT_EQ(resin[1].unitValue, "[0.0,2.0,3.0]");
    EXPECT_DOUBLE_EQ(resin[1].used, 4.0);
}

// Two picks in quick succession while the store is busy: the second arrives before the first
// line is built, and a single entry still ends with one line.
TEST_F(AddDocControllerTest, TwoQuickPicksInSingleModeGiveOneLine)
{
    const auto controller = open(GenerateDocMode::single, DocTypes::internal);
    // Both products are read before the worker is held, because reading them needs the store as
    // well.
    const product_info tray = product("tray");
    const product_info resin = product("resin");
    // Kept outside the block so that both calls can start while the store is held and be awaited
    // after it is released. Awaiting them inside would wait for a worker that cannot move.
    std::optional<QCoro::Task<void>> first, second;
    {
        UserInput::HeldWorker held;
        first.emplace(controller->onProductSelected(tray));
        second.emplace(controller->onProductSelected(resin));
    }
    await(std::move(*first));
    await(std::move(*second));
    ASSERT_EQ(controller->lines.size(), 1);
    // The earlier pick wins, and the later one gets the same message as an ordinary second pick.
    EXPECT_EQ(controller->lines[0].productId, "tray");
    EXPECT_EQ(prompts.messages.value(0), "You can only add one product. Please remove the existing product first.");
}

// Submit pressed again while the first one's preparation waits for the store: one confirmation,
// one document, one consumption of the material.
TEST_F(AddDocControllerTest, ASubmitRepeatedWhileTheFirstRunsWritesOnce)
{
    const auto controller = open(GenerateDocMode::single, DocTypes::internal);
    await(controller->onProductSelected(product("tray")));
    controller->setQuantity(0, "2");
    controller->setBatchSpecifications(0, {{"s1", "T-1", 1, true, 0, controller->lines[0].id, "schema"}});
    controller->setBillOfMaterialSelection(0, 0, controller->lines[0].billOfMaterials[0].availableBatches);
    {
        // Both submits start within this scope, so the second one meets the first still waiting
        // for the store. Leaving the scope lets the worker go on.
        UserInput::HeldWorker held;
        (void)controller->onSubmit();
        (void)controller->onSubmit();
    }
    waitForClose();
    // Gives a second save, if there were one, time to appear before the rows are counted.
    UserInput::settle();
    EXPECT_EQ(count("inventory_doc_info WHERE type = 2"), 1);
    const auto resin = store.run(MaterialStore::resinRows);
    ASSERT_EQ(resin.size(), 2);
    // 4.0 is one consumption for two trays; a repeated save would have taken the material twice
    // and added a further status row.
    EXPECT_DOUBLE_EQ(resin[1].used, 4.0);
}

TEST_F(AddDocControllerTest, ASecondPickRemovesTheLine)
{
    const auto controller = open(GenerateDocMode::bulk, DocTypes::inward);
    await(controller->onProductSelected(product("resin")));
    EXPECT_EQ(controller->lines.size(), 1);
    EXPECT_EQ(controller->lines[0].unit, 2) << "kilogram, the weight default";
    // No automatic specification is switched on for inward documents, so the batch number waits
    // for the user.
    EXPECT_TRUE(controller->lines[0].batchNo.isEmpty());
    // In bulk mode picking is a toggle: the same product again takes its line out.
    await(controller->onProductSelected(product("resin")));
    EXPECT_TRUE(controller->lines.isEmpty());
}

TEST_F(AddDocControllerTest, SwitchedOnInwardSpecificationsMakeTheirSchemasOnceAndNumberTheBatch)
{
    AutoBatchSpecs specs;
    specs.inwardProductCode = true;
    specs.inwardFinancialDay = true;
    specs.newBatchProductCode = false;
    // Saved before the form is opened, as the controller reads the switches while loading.
    await(AutoBatchSpecs::saveAutoBatchSpecsPref(specs));
    const auto controller = open(GenerateDocMode::bulk, DocTypes::inward);
    EXPECT_EQ(controller->autoBatchSpecs, specs);
    await(controller->onProductSelected(product("resin")));
    ASSERT_EQ(controller->lines.size(), 1);
    // The number is the product code P_001 followed by the day in three digits: 31 days of
    // January, 29 of February in a leap year and 10 of March make 070.
    EXPECT_EQ(controller->lines[0].batchNo, "P_001070") << "the code, then day 70 of 2024";
    await(controller->onProductSelected(product("dye")));
    store.settle();
    EXPECT_EQ(controller->lines[1].batchNo, "P_002070");
    // One schema for the product code and one for the day, shared by both lines.
    EXPECT_EQ(count("batch_specificationschema_info"), 2) << "the second line finds the schemas the first made";

    const auto production = open(GenerateDocMode::single, DocTypes::internal);
    await(production->onProductSelected(product("tray")));
    // The same saved settings serve both kinds of document, but the inward switches must not
    // number a production batch.
    EXPECT_TRUE(production->lines[0].batchNo.isEmpty()) << "the production switches are off";
}

// Two picks before the store answers the first: both look for the default schemas, and they
// share one look-up-or-create per name instead of each making its own.
TEST_F(AddDocControllerTest, TwoQuickPicksMakeEachDefaultSchemaOnce)
{
    AutoBatchSpecs specs;
    specs.inwardProductCode = true;
    specs.inwardFinancialDay = true;
    await(AutoBatchSpecs::saveAutoBatchSpecsPref(specs));
    const auto controller = open(GenerateDocMode::bulk, DocTypes::inward);
    const product_info resin = product("resin");
    const product_info dye = product("dye");
    std::optional<QCoro::Task<void>> first, second;
    {
        // With the worker held, neither pick can see a schema stored by the other, which is the
        // moment when duplicates could arise.
        UserInput::HeldWorker held;
        first.emplace(controller->onProductSelected(resin));
        second.emplace(controller->onProductSelected(dye));
    }
    await(std::move(*first));
    await(std::move(*second));
    store.settle();
    ASSERT_EQ(controller->lines.size(), 2);
    EXPECT_EQ(count("batch_specificationschema_info WHERE name = 'Product Code'"), 1);
    EXPECT_EQ(count("batch_specificationschema_info WHERE name = 'Day of the Year'"), 1);
    // Both lines must point to the same stored schema; one row in the table would not prove that
    // the second line uses it.
    EXPECT_EQ(controller->lines[0].batchSpecifications.value(0).schemaId,
              controller->lines[1].batchSpecifications.value(0).schemaId);
}

TEST_F(AddDocControllerTest, TheFormsChecks)
{
    // A typed date and the message expected for it; an empty optional means that the date is
    // accepted.
    struct Case {
        QString text;
        std::optional<QString> problem;
    };
    const Case cases[] = {
        {"", "Please enter a date"},
        {"31-02-2024", "Please enter a valid date"},
        {"1-3-2024", "Please enter a valid date"},
        {"02-01-2030", "Date cannot be in after 2030"},
        {"31-12-1999", "Date cannot be before 2000"},
        {"09-03-2024", std::nullopt},
    };
    const auto controller = typedInward();
    // dateProblem judges the text alone and reports without a prompt. "1-3-2024" is refused
    // although the day exists, because day and month need two digits.
    for (const Case& c : cases) {
        controller->dateText = c.text;
        EXPECT_EQ(controller->dateProblem(), c.problem) << c.text.toStdString();
    }
    // The typed day keeps the document's time of day, and the limit counts it to the minute.
    controller->date.set(QDateTime(QDate(2024, 3, 9), QTime(0, 1, 30)));
    // The limit is midnight at the start of 1 January 2030. With the time 00:01:30 the typed day
    // lies a minute past it; with 00:00:30 the seconds are dropped and it falls exactly on the
    // limit, which is allowed.
    controller->dateText = "01-01-2030";
    EXPECT_EQ(controller->dateProblem(), "Date cannot be in after 2030");
    controller->date.set(QDateTime(QDate(2024, 3, 9), QTime(0, 0, 30)));
    EXPECT_EQ(controller->dateProblem(), std::nullopt);
    // Back to noon, so that the next check can show the time of day being kept.
    controller->date.set(QDateTime(QDate(2024, 3, 10), QTime(12, 0)));

    controller->dateText = "09-03-2024";
    EXPECT_TRUE(controller->checkDateInput());
    EXPECT_EQ(controller->date(), QDateTime(QDate(2024, 3, 9), QTime(12, 0)));
    controller->dateText = "31-02-2024";
    // A refused text leaves the document's date as it was, on 9 March.
    EXPECT_FALSE(controller->checkDateInput());
    EXPECT_EQ(controller->date().date(), QDate(2024, 3, 9));

    // A valid date is put back so that the list below holds nothing but the three faults made
    // here.
    controller->dateText = "09-03-2024";
    controller->docNumber.clear();
    controller->setMeasure(0, "1,5");
    controller->setQuantity(1, "");
    QStringList fields;
    // Each problem names its field; fields of a line carry the line's index after a colon, so
    // "quantity:1" is Dye's quantity.
    for (const auto& problem : controller->validate())
        fields << problem.field + "=" + problem.message;
    EXPECT_EQ(fields,
              (QStringList{"docNumber=Please enter a challan number", "measure:0=" + DocProduct::measureRule.message,
                           "quantity:1=Please enter a quantity"}));
    await(controller->onSubmit());
    EXPECT_TRUE(prompts.messages.isEmpty()) << "the messages stand under the fields";
}

// A batch holds as many pieces as the server can keep in one status row; more are refused under
// the quantity field, before the engine makes a piece array of that length.
TEST_F(AddDocControllerTest, APieceCountABatchCannotHoldIsRefusedAtItsFieldAndTheLargestIsSaved)
{
    const auto controller = typedInward();
    const QString tooMany = "quantity:0=Quantity should not be greater than 50000";
    // The count is judged from the typed text: the largest 32-bit number and one too long for 64
    // bits must give the same message, not wrap round into an accepted value.
    const QList<QPair<QString, QStringList>> cases{
        {"50000", {}},
        {"50001", {tooMany}},
        {"700000", {tooMany}},
        {"2147483647", {tooMany}},
        {"99999999999999999999", {tooMany}},
    };
    for (const auto& [typed, expected] : cases) {
        controller->setQuantity(0, typed);
        QStringList problems;
        for (const auto& problem : controller->validate())
            problems << problem.field + "=" + problem.message;
        EXPECT_EQ(problems, expected) << typed.toStdString();
    }

    controller->setQuantity(0, "2147483647");
    await(controller->onSubmit());
    store.settle();
    EXPECT_TRUE(prompts.questions.isEmpty());
    // Still the seeded batch alone: the refusal came before the question and before any write.
    EXPECT_EQ(count("inventory_info"), 1);

    controller->setQuantity(0, "50000");
    await(controller->onSubmit());
    waitForClose();
    const auto largest = store.run([](sql::Connection& c) {
        // Each piece takes two digits and a comma; the last has no comma, but two brackets are
        // added, so n pieces make 3n + 1 characters. For 50000 pieces that is 150001.
        return c.select<inventory_status_info>("length(states_map) = ?", {PieceArrays::maxPieces * 3 + 1});
    });
    ASSERT_EQ(largest.size(), 1) << "[15,15,...]: three characters a piece";
    EXPECT_EQ(PieceArrays::unitValueFromJson(largest[0].unitValue).size(), PieceArrays::maxPieces);
}

TEST_F(AddDocControllerTest, AMeasureIsAFiniteNumberAbove0AndWithinRangeAtItsFieldAndInTheEngine)
{
    struct Case {
        QString typed;
        bool taken;
    };
    // The upper bound itself is accepted and one more is not. NaN and the infinities can be read
    // as numbers, so a test for a valid number alone would let them through; a comma is not taken
    // as a decimal point.
    const QList<Case> cases{
        {"1.5", true},         {" 2 ", true},  {"1000000000", true}, {"0", false},    {"-2", false},
        {"-0.5", false},       {"NaN", false}, {"inf", false},       {"-inf", false}, {"1e308", false},
        {"1000000001", false}, {"1,5", false}, {"abc", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.typed.toStdString());
        // A new form for each case, so no problem is carried over from the one before.
        const auto controller = typedInward();
        controller->setMeasure(0, each.typed);
        QStringList fields;
        for (const auto& problem : controller->validate())
            fields << problem.field + "=" + problem.message;
        EXPECT_EQ(fields, each.taken ? QStringList() : QStringList{"measure:0=" + DocProduct::measureRule.message});
        // The engine holds to the same rule, whoever hands it the lines.
        const DocumentResponse prepared =
            await(DocumentManager().prepareInvetoryWithDocument(controller->documentData()));
        // The lines went to the engine directly, without the form's validate, so the engine has to
        // refuse by itself; its message names the product, as there is no field to put it under.
        if (each.taken)
            EXPECT_TRUE(prepared.success) << prepared.message.toStdString();
        else
            EXPECT_EQ(prepared.message, DocumentMessages::invalidMeasureFor(QStringLiteral("Resin")));
    }
}

TEST_F(AddDocControllerTest, TheHeaderOfAnInwardDocumentIsEdited)
{
    const auto saved = typedInward();
    saved->vehicleNumber = "MH12";
    await(saved->onSubmit());
    waitForClose();
    const QString docId =
        store.run([](sql::Connection& c) { return c.select<inventory_doc_info>("dc_no = 'DOC_001'").value(0).id; });

    // Mode and type are passed wrongly on purpose: for a stored document they come from the
    // document, which the next checks show as bulk and inward.
    const auto edit = open(GenerateDocMode::single, DocTypes::internal, docId);
    store.settle();
    EXPECT_EQ(edit->mode(), GenerateDocMode::bulk);
    EXPECT_EQ(edit->docType(), DocTypes::inward);
    EXPECT_EQ(edit->clientName(), "Supplier One");
    EXPECT_EQ(edit->docNumber, "DOC_001");
    EXPECT_EQ(edit->billNumber, "BILL-9");
    EXPECT_EQ(edit->vehicleNumber, "MH12");
    ASSERT_EQ(edit->lines.size(), 2);
    EXPECT_EQ(edit->lines[0].measure, "1.5");

    edit->billNumber = "BILL-10";
    // The first save already closed once, so the wait that follows looks for a second close.
    await(edit->onSubmit());
    (void)QTest::qWaitFor([&] { return closed > 1; }, 10000);
    EXPECT_EQ(prompts.questions.last(), "Do you want to update this document?");
    EXPECT_EQ(prompts.messages.last(), "Document updated successfully");
    EXPECT_EQ(store.run([&](sql::Connection& c) {
        return c.select<inventory_doc_info>("id = ?", {docId}).value(0).invoiceNo;
    }),
              "BILL-10");
    // An edit keeps its document's number, so the last used number must not move on.
    EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::lastDocNumber)), "DOC_001");
}

// The same controller pushing to a real record server.
class AddDocPushTest : public AddDocControllerTest {
protected:
    // The base set-up comes first because it seeds the store. realPush is set before any
    // controller is opened, and the sign-in needs the company and user made on the server before
    // it.
    void SetUp() override
    {
        AddDocControllerTest::SetUp();
        realPush = true;
        const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
        ServerAccounts::createUser(server, QStringLiteral("owner1"), company, 0);
        ServerAccounts::signIn(server, QStringLiteral("owner1"));
    }
    // The service is reset while the server member still exists, so it does not carry its
    // connection over to another test.
    void TearDown() override { PocketBaseService::resetInstance(); }

    // Reads a whole collection and keys it by record id. Local rows are sent under their own ids,
    // so a test can look up a stored row directly.
    QHash<QString, QJsonObject> records(const QString& collection)
    {
        QHash<QString, QJsonObject> out;
        for (const pb::RecordModel& record :
             await(PocketBaseService::instance().pb().collection(collection).getFullList()))
            out.insert(record.id, record.data);
        return out;
    }
    // Waits until no document, batch or status row has an action above 0, which means that the
    // push has handled them. The time limit of 20 seconds fails this helper, not the calling test.
    void waitForPush()
    {
        const auto pending = [this] {
            return store.run([](sql::Connection& c) {
                return c
                    .queryValue("SELECT (SELECT count(*) FROM inventory_doc_info WHERE action > 0) + "
                                "(SELECT count(*) FROM inventory_info WHERE action > 0) + "
                                "(SELECT count(*) FROM inventory_status_info WHERE action > 0)")
                    .toInt();
            });
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return pending() == 0; }, 20000)) << pending() << " rows still wait";
    }

    PocketBaseServer server;
};

TEST_F(AddDocPushTest, AStoredDocumentAndItsHeaderEditReachTheServer)
{
    // The seeded rows are marked as sent, so the wait below depends on the rows this test writes.
    store.run([](sql::Connection& c) {
        c.execute("UPDATE inventory_doc_info SET action = 0");
        c.execute("UPDATE inventory_info SET action = 0");
        c.execute("UPDATE inventory_status_info SET action = 0");
    });
    const auto controller = typedInward();
    await(controller->onSubmit());
    waitForClose();
    waitForPush();
    const auto doc =
        store.run([](sql::Connection& c) { return c.select<inventory_doc_info>("dc_no = 'DOC_001'").value(0); });
    const auto docs = records("inventory_doc_info");
    ASSERT_TRUE(docs.contains(doc.id));
    EXPECT_EQ(docs.value(doc.id).value("invoice_no").toString(), "BILL-9");
    const auto batches = records("inventory_info");
    const auto statuses = records("inventory_status_info");
    // Goes from the local rows to the server's, so a batch or status that was stored but not sent
    // is named by the failure.
    for (const inventory_info& batch :
         store.run([&](sql::Connection& c) { return c.select<inventory_info>("inventory_doc_id = ?", {doc.id}); })) {
        EXPECT_TRUE(batches.contains(batch.id)) << batch.batchNo.toStdString();
        for (const inventory_status_info& status : store.run(
                 [&](sql::Connection& c) { return c.select<inventory_status_info>("inventory_id = ?", {batch.id}); }))
            EXPECT_TRUE(statuses.contains(status.id));
    }

    const auto edit = open(GenerateDocMode::bulk, DocTypes::internal, doc.id);
    store.settle();
    ASSERT_EQ(edit->docNumber, "DOC_001");
    edit->billNumber = "BILL-10";
    await(edit->onSubmit());
    (void)QTest::qWaitFor([&] { return closed > 1; }, 10000);
    // The wait for the second close has to come first: until the edit is stored no row is pending,
    // and the count would be 0 before anything was sent.
    waitForPush();
    EXPECT_EQ(records("inventory_doc_info").value(doc.id).value("invoice_no").toString(), "BILL-10");
}

} // namespace
