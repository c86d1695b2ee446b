/*
 * Checks the stored-documents list, document deletion and the batch history dialog against an
 * encrypted store that each test fills. The row builders at the top turn short names into table
 * rows. Two fixtures share one store and start the list's controller through the registry: a small
 * one that follows two batches through production, dispatch and return, and a larger one for
 * paging. Loads are answered asynchronously, so a test writes rows, acts, calls settle() and only
 * then reads what is shown. The paging tests compare the controller with a plain in-memory sort
 * and search written here.
 */
#include "app/database/models/inventory_db.h"
#include "app/utils/document_assembly.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/preference_db.h"
#include "app/database/models/inventory_status_db.h"
#include "app/database/schema/tables.h"
#include "app/modules/inventory/bindings/inventory_binding.h"
#include "app/modules/inventory/controllers/batch_history_search.h"
#include "app/modules/inventory/controllers/document_deletion.h"
#include "app/modules/inventory/controllers/view_inventory_controller.h"
#include "app/modules/inventory/views/batch_history.h"
#include "app/modules/inventory/views/inventory_view.h"
#include "app/modules/inventory/views/piece_timelines.h"
#include "app/domain/app_routes.h"
#include "app/routes/app_window.h"
#include "app/modules/inventory/controllers/manual_product_entry_model.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/user_input.h"
#include "fixtures/screen_driver.h"
#include "fixtures/screenshot.h"
#include "fixtures/signed_in_user.h"
#include "platform/navigation/navigator.h"
#include "platform/state/registry.h"
#include "platform/widgets/row_table_view.h"
#include "platform/widgets/table_pager.h"

#include "app/widgets/app_theme.h"
#include "app/widgets/hk_dialog.h"

#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A time in June 2024, on the full hour. The hour orders rows within one day: day(2) is 10:00 and
// day(2, 11) comes after it.
QDateTime day(int d, int hour = 10)
{
    return QDateTime(QDate(2024, 6, d), QTime(hour, 0));
}

// Pads a short name to the 15 characters used as a record id, so "m1" becomes "m1" and thirteen
// zeros. Names that differ only in trailing zeros give the same id: "in1" and "in10" both pad to
// "in1000000000000". Longer names are cut at 15. Applying it twice changes nothing.
QString rid(const QString& name)
{
    return name.toLower().leftJustified(15, QLatin1Char('0'), true);
}

// The readable name and its upper-case form come from the same id. Only the kind and the pack size
// vary between the products used here.
product_info product(const QString& id, ProductType type, int pkg = 1)
{
    return product_info{rid(id), id, id.toUpper(), std::nullopt, true,        enumIndex(type), pkg,
                        4,       0,  day(1),       std::nullopt, std::nullopt};
}

// The kind and the action are stored as their enum's number. Invoice and purchase order numbers
// stay unset, and details carries the JSON naming the moved pieces of a dispatch or return.
inventory_doc_info document(const QString& id, DocTypes type, const QString& dcNo, const QDateTime& date,
                            std::optional<QString> details = std::nullopt, ActionTypes action = ActionTypes::create)
{
    return inventory_doc_info{rid(id), date,         enumIndex(type),   dcNo,        std::nullopt, std::nullopt,
                              details, std::nullopt, enumIndex(action), std::nullopt};
}

// One row is a snapshot of a whole batch: states and measures are JSON arrays with one entry per
// piece, in piece order, and must have equal length. Without a parent the row names itself as
// parent; a consumption names the first row of the batch it was consumed for.
inventory_status_info status(const QString& id, const QString& batch, const QString& states, const QString& measures,
                             double used, const QDateTime& date, const QString& parent = {})
{
    return inventory_status_info{rid(id),    states,
                                 3,          measures,
                                 used,       QStringLiteral("note"),
                                 date,       1,
                                 rid(batch), rid(parent.isEmpty() ? id : parent)};
}

// A store the document list reads, and the list's controller over it.
class DocumentListStore : public ::testing::Test {
protected:
    // The registry lets go of its controllers first, and what they still had queued then runs
    // while the store exists, since the store member is destroyed only after TearDown.
    void TearDown() override
    {
        rx::Registry::instance().reset();
        settle();
    }
    // Handling one answer may start another load, so a single pass is not enough. The number of
    // passes is fixed: nothing here tests whether work is left.
    void settle()
    {
        for (int i = 0; i < 30; ++i)
            store.settle();
    }
    // Registers the module's objects, fetches the list's controller and lets its first load
    // finish. Rows that the first load should see must be written before this call.
    std::shared_ptr<ViewInventoryController> start()
    {
        InventoryBinding::dependencies();
        auto controller = rx::Registry::instance().find<ViewInventoryController>();
        settle();
        return controller;
    }
    // Document numbers in row order, so that one comparison checks both which documents are listed
    // and how they are sorted.
    static QStringList numbers(const QList<ReportInfo>& rows)
    {
        QStringList found;
        for (const ReportInfo& row : rows)
            found << row.doc.dcNo;
        return found;
    }

    EncryptedStore store;
};

// Material M1 came in on inward DC-3 (three pieces of 3 kg); production DC-1 made sale batch S1,
// whose first row consumed 4 kg of M1; dispatch DC-4 sent pieces 1 and 2 of S2 (made by
// internal DC-2), and return DC-5 brought back piece 3 of S2.
class DocumentsBrowse : public DocumentListStore {
protected:
    void SetUp() override
    {
        store.run([](sql::Connection& c) {
            c.insert(product("steel", ProductType::purchase));
            c.insert(product("frame", ProductType::sales, 12));
            c.insert(document("inward", DocTypes::inward, "DC-3", day(1)));
            c.insert(inventory_info{rid("m1"), "M-1", 1, rid("steel"), rid("inward")});
            // Three pieces, all in state 15 with 3 kg each, and nothing used yet. This is the
            // state that deleting DC-1 must bring back.
            c.insert(status("m0", "m1", "[15,15,15]", "[3.0,3.0,3.0]", 0, day(1)));
            c.insert(document("made", DocTypes::internal, "DC-1", day(2)));
            c.insert(inventory_info{rid("s1"), "S-1", 1, rid("frame"), rid("made")});
            c.insert(status("p1", "s1", "[3]", "[1.0]", 0, day(2)));
            // The 4 kg empty piece 1 (3.0 to 0.0, state 17) and take 1 kg from piece 2 (3.0 to
            // 2.0, still state 15). The parent p1 ties this consumption to the first row of S1.
            c.insert(status("c1", "m1", "[17,15,15]", "[0.0,2.0,3.0]", 4, day(2), "p1"));
            // An hour after DC-1 on the same day, so the two productions have a definite order by
            // date as well as by number.
            c.insert(document("made2", DocTypes::internal, "DC-2", day(2, 11)));
            c.insert(inventory_info{rid("s2"), "S-2", 1, rid("frame"), rid("made2")});
            c.insert(status("q1", "s2", "[4,4,4]", "[1.0,1.0,1.0]", 0, day(2, 11)));
            // A new row repeats the pieces that did not move: 1 and 2 go from state 4 to 10, while
            // piece 3 keeps its 4.
            c.insert(status("q2", "s2", "[10,10,4]", "[1.0,1.0,1.0]", 0, day(3)));
            // Details nest batch id, then the id of the status row the move wrote, then batch_seq.
            // Piece numbers count from 1, so [1,2] means the first two entries of the states
            // array.
            c.insert(document("sent", DocTypes::outward, "DC-4", day(3),
                              QStringLiteral(R"({"%1":{"%2":{"batch_seq":[1,2]}}})").arg(rid("s2"), rid("q2"))));
            // Piece 3 goes from 4 to 19, while 1 and 2 stay at 10. This is the newest row of S2
            // for the tests that add none.
            c.insert(status("q3", "s2", "[10,10,19]", "[1.0,1.0,1.0]", 0, day(4)));
            c.insert(document("back", DocTypes::returnDoc, "DC-5", day(4),
                              QStringLiteral(R"({"%1":{"%2":{"batch_seq":[3]}}})").arg(rid("s2"), rid("q3"))));
        });
    }
};

// Starts from the controller's own order, by number ascending, and then changes the search, the
// sort and the kind in turn. The search is emptied before the sort, so that the later checks see
// the whole list again.
TEST_F(DocumentsBrowse, TheListHoldsAllFourKindsByNumberAndNarrowsBySearchAndKind)
{
    auto controller = start();
    EXPECT_EQ(numbers(controller->reportRows.values()), (QStringList{"DC-1", "DC-2", "DC-3", "DC-4", "DC-5"}));
    EXPECT_EQ(controller->sortColumn(), int(ViewInventoryController::dcNo));
    EXPECT_TRUE(controller->isSortAscending());
    // Row 3 in number order is DC-4. Its details name one batch with batch_seq [1,2], hence one
    // line of two pieces.
    const ReportInfo& dispatch = controller->reportRows.at(3);
    ASSERT_EQ(dispatch.items.size(), 1);
    EXPECT_EQ(dispatch.items.at(0).pieces, 2);
    EXPECT_EQ(dispatch.items.at(0).unitValue, 1000.0) << "kilograms shown in grams";
    EXPECT_TRUE(dispatch.items.at(0).billOfMaterials.isEmpty());

    // A batch number finds every document with a line of that batch, in any case.
    controller->setSearchTerm(QStringLiteral("s-2"));
    // DC-2 made the batch, while DC-4 and DC-5 reach it only through their details. No settle()
    // comes between setting the term and reading, so getFiltered() has to answer at once.
    EXPECT_EQ(numbers(controller->getFiltered()), (QStringList{"DC-2", "DC-4", "DC-5"}));
    controller->setSearchTerm(QStringLiteral("nothing"));
    EXPECT_TRUE(controller->getFiltered().isEmpty());
    controller->setSearchTerm(QString());

    // Newest first: DC-5 is dated 4 June, later than the other four.
    controller->sortInventory(ViewInventoryController::date, false);
    EXPECT_EQ(numbers(controller->reportRows.values()).first(), QStringLiteral("DC-5"));

    // A kind of -1 stands for all kinds. The expected lists are in number order although the last
    // sort was by date descending, which would give DC-2 before DC-1, so choosing a kind must also
    // put the order back.
    const struct {
        int kind;
        QStringList listed;
    } kinds[] = {{enumIndex(DocTypes::outward), {"DC-4"}},
                 {enumIndex(DocTypes::internal), {"DC-1", "DC-2"}},
                 {-1, {"DC-1", "DC-2", "DC-3", "DC-4", "DC-5"}}};
    for (const auto& k : kinds) {
        controller->setDocTypeFilter(k.kind);
        settle();
        EXPECT_EQ(numbers(controller->reportRows.values()), k.listed) << k.kind;
    }
}

// The broken dispatch is written before start(), so the very first load already meets it. The test
// then checks two things: a late answer may not replace a newer one, and one bad document may not
// empty the list.
TEST_F(DocumentsBrowse, OnlyTheNewestOfOverlappingLoadsSetsTheListAndAnUnreadableDocumentIsSkipped)
{
    store.run([](sql::Connection& c) {
        c.insert(document("broken", DocTypes::outward, "DC-9", day(5), QStringLiteral("not json")));
    });
    auto controller = start();
    // No settle() between the two choices, so both loads are under way together. If the first
    // answer were kept, DC-3 would be listed instead of DC-5.
    controller->setDocTypeFilter(enumIndex(DocTypes::inward));
    controller->setDocTypeFilter(enumIndex(DocTypes::returnDoc));
    settle();
    EXPECT_EQ(numbers(controller->reportRows.values()), (QStringList{"DC-5"}));
    // The store now holds six documents, and without a kind filter the unreadable DC-9 is among
    // those loaded.
    controller->setDocTypeFilter(-1);
    settle();
    EXPECT_EQ(controller->reportRows.size(), 5) << "the unreadable dispatch is left out, the others listed";
}

// DC-1 consumed material from DC-3. Deleting it must undo that consumption, and only then does
// DC-3 stop counting as used.
TEST_F(DocumentsBrowse, DeletingAProductionGivesItsMaterialBackAndItsRowsLeaveTheList)
{
    auto controller = start();
    EXPECT_TRUE(await(DocumentDeletion::isUsedAsBillOfMaterial(rid("inward")))) << "its material fed a production";
    // Nothing was made from batch S1, so its production does not count as used material.
    EXPECT_FALSE(await(DocumentDeletion::isUsedAsBillOfMaterial(rid("made"))));
    await(DocumentDeletion::deleteDocument(rid("made")));
    settle();
    // The newest state of M1 must read as it did in row m0: the 3 kg of piece 1 and the 1 kg of
    // piece 2 are back, and piece 1 has left state 17.
    const auto latest = await(InventoryStatusDB().getLatestInventoryStatusByInventoryId(rid("m1")));
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->statesMap, QStringLiteral("[15,15,15]"));
    EXPECT_EQ(latest->unitValue, QStringLiteral("[3.0,3.0,3.0]"));
    // The test never asks the controller to reload, so the list has to follow the deletion by
    // itself.
    EXPECT_EQ(numbers(controller->reportRows.values()), (QStringList{"DC-2", "DC-3", "DC-4", "DC-5"}));
    EXPECT_FALSE(await(DocumentDeletion::isUsedAsBillOfMaterial(rid("inward")))) << "now it may go too";
}

// A trigger makes the store refuse to delete the document row. The error must come out of await(),
// and whatever the deletion had already changed in other tables must be rolled back with it.
TEST_F(DocumentsBrowse, AFailingDeleteChangesNothingAndReachesTheCaller)
{
    store.run([](sql::Connection& c) {
        c.executeScript(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE DELETE ON inventory_doc_info BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    });
    EXPECT_ANY_THROW(await(DocumentDeletion::deleteDocument(rid("made"))));
    EXPECT_TRUE(await(InventoryDB::instance().getInventoryDoc(rid("made"))));
    // M1 still shows the consumption by DC-1. Material given back while the document stays would
    // be counted twice.
    const auto latest = await(InventoryStatusDB().getLatestInventoryStatusByInventoryId(rid("m1")));
    EXPECT_EQ(latest->statesMap, QStringLiteral("[17,15,15]"));
}

// Deleting a dispatch or return leaves its pieces in the stage it moved them to. The test asks
// which pieces are still there and which follow-up move is offered for them.
TEST_F(DocumentsBrowse, ADeletedDispatchOffersThePiecesStillDispatchedAndAReturnThoseStillReturned)
{
    // Both documents are read first, because piecesLeftBehind() works from the document's own
    // details and the store no longer has the dispatch after the deletion.
    const auto sent = await(InventoryDB::instance().getInventoryDoc(rid("sent")));
    const auto back = await(InventoryDB::instance().getInventoryDoc(rid("back")));
    ASSERT_TRUE(sent && back);
    await(DocumentDeletion::deleteDocument(sent->id));
    // Pieces 1 and 2 of S-2 are still in state 10, so both are offered. The result is keyed by
    // batch number, not by batch id.
    const BatchSeqList dispatched = await(DocumentDeletion::piecesLeftBehind(*sent));
    EXPECT_EQ(dispatched, (BatchSeqList{{"S-2", {1, 2}}}));
    const auto request = DocumentDeletion::returnOfDispatched(*sent, dispatched);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->target, Stages::saleReturn);
    EXPECT_EQ(request->fromStages, QList<Stages>{Stages::saleDispatch});

    // DC-5 has not been deleted here: the answer comes from the document passed in and the present
    // state of the pieces.
    const BatchSeqList returned = await(DocumentDeletion::piecesLeftBehind(*back));
    EXPECT_EQ(returned, (BatchSeqList{{"S-2", {3}}}));
    EXPECT_EQ(DocumentDeletion::updateOfReturned(*back, returned)->fromStage, Stages::saleReturn);

    // Pieces that have moved on are not offered.
    store.run([](sql::Connection& c) { c.insert(status("q4", "s2", "[19,10,4]", "[1.0,1.0,1.0]", 0, day(5))); });
    // Row q4 puts piece 1 at 19 and leaves piece 2 at 10, so of the dispatched {1, 2} only piece 2
    // remains.
    EXPECT_EQ(await(DocumentDeletion::piecesLeftBehind(*sent)), (BatchSeqList{{"S-2", {2}}}));
    // An internal document moves no pieces in this sense, so the answer is empty. It is built on
    // the spot and never stored.
    EXPECT_TRUE(await(DocumentDeletion::piecesLeftBehind(document("x", DocTypes::internal, "X", day(1)))).isEmpty());
}

// Covers the step from piece code to batch number, then the search itself, and last a batch that
// does not exist.
TEST_F(DocumentsBrowse, BatchHistoryOfAPieceCodeShowsTheBatchTimelineInDateOrder)
{
    // Only a last part made of digits is taken as the piece: "A-B-3" loses just the "-3", "X-Y"
    // stays whole because Y is no number, and "S1" has no dash to cut at.
    EXPECT_EQ(BatchHistorySearch::batchNumberOf(QStringLiteral("B12-7")), QStringLiteral("B12"));
    EXPECT_EQ(BatchHistorySearch::batchNumberOf(QStringLiteral("A-B-3")), QStringLiteral("A-B"));
    EXPECT_EQ(BatchHistorySearch::batchNumberOf(QStringLiteral("X-Y")), QStringLiteral("X-Y"));
    EXPECT_EQ(BatchHistorySearch::batchNumberOf(QStringLiteral("S1")), QStringLiteral("S1"));

    const BatchHistorySearch::Outcome found =
        await(BatchHistorySearch::search(BatchHistorySearch::batchNumberOf(QStringLiteral("S-2-3"))));
    ASSERT_TRUE(found.history);
    const auto& timeline = found.history->stageTimeline;
    // One timeline per piece, in piece order, so index 2 is piece 3.
    ASSERT_EQ(timeline.size(), 3);
    // Each timeline entry is a map with a single pair, the stage and the time it was reached, so
    // firstKey() is the stage.
    const auto stagesOf = [](const QList<QMap<int, QDateTime>>& entries) {
        QList<int> stages;
        for (const auto& e : entries)
            stages << e.firstKey();
        return stages;
    };
    // A row that leaves a piece in its stage adds no entry. Piece 1 reads 4, 10, 10 over the three
    // rows and gives {4, 10}; piece 3 reads 4, 4, 19 and gives {4, 19}.
    EXPECT_EQ(stagesOf(timeline.at(0)), (QList<int>{4, 10}));
    EXPECT_EQ(stagesOf(timeline.at(2)), (QList<int>{4, 19}));
    EXPECT_LT(timeline.at(2).at(0).first(), timeline.at(2).at(1).first());
    // An unknown batch is an ordinary outcome without a history, not an error.
    EXPECT_FALSE(await(BatchHistorySearch::search(QStringLiteral("none"))).history);
}

// The page reached by its route, over the same store.
TEST_F(DocumentsBrowse, TheRouteShowsTheListTwentyRowsAPageAndTheHistoryDialogSearches)
{
    // Sixteen inward documents, DC-10 to DC-25, join the five of the fixture: 21 in all, one more
    // than fits on a page.
    store.run([](sql::Connection& c) {
        for (int i = 10; i < 26; ++i) {
            const QString id = QStringLiteral("many%1").arg(i);
            c.insert(document(id, DocTypes::inward, QStringLiteral("DC-%1").arg(i), day(6)));
            c.insert(inventory_info{rid("b" + id), "B-" + id, 1, rid("steel"), rid(id)});
            c.insert(status("t" + id, "b" + id, "[15]", "[1.0]", 0, day(6)));
        }
        // Piece 1 of S-2 comes back in the afternoon.
        c.insert(status("q4", "s2", "[19,10,19]", "[1.0,1.0,1.0]", 0, day(5, 15)));
    });
    // Declared before the window, so it is destroyed after it.
    SignedInUser owner(0, QJsonObject{});
    AppWindow window;
    window.resize(1366, 900);
    window.start(AppRoutes::login);
    window.show();
    // Replaces the login page and all other open pages with the inventory, so currentPage() below
    // is the list.
    nav::Navigator::instance().offAllNamed(AppRoutes::inventory);
    settle();
    auto* page = qobject_cast<InventoryView*>(nav::Navigator::instance().currentPage());
    ASSERT_TRUE(page);
    ASSERT_EQ(page->shownState(), 2);
    EXPECT_EQ(page->table()->rowCount(), 20) << "21 documents: 20 on the first page";
    EXPECT_EQ(page->pager()->rangeText(), QStringLiteral("1–20 of 21"));
    // Numbers sort as text: DC-1 is followed by DC-10, DC-11 and DC-12, so row 3 below is DC-12,
    // which has one batch.
    EXPECT_EQ(page->table()->text(0, 1), QStringLiteral("DC-1"));
    EXPECT_EQ(page->table()->text(3, 3), QStringLiteral("1 Item(s)"));
    saveScreenshot(window, QStringLiteral("inventory_view"));
    // The next page and a search are read from the store.
    page->pager()->nextButton()->click();
    settle();
    EXPECT_EQ(page->table()->rowCount(), 1);

    // Typed while the second page is shown. Three documents have a line of S-2; the added ones
    // have batch numbers such as B-many10 and do not match.
    QTest::keyClicks(page->searchField(), QStringLiteral("s-2"));
    settle();
    EXPECT_EQ(page->table()->rowCount(), 3);
    EXPECT_EQ(page->pager()->rangeText(), QStringLiteral("1–3 of 3"));

    BatchHistory* history = BatchHistory::getDialog(QStringLiteral("S-2-1"));
    settle();
    (void)QTest::qWaitFor([&] {
        // The outcome of this wait is dropped, because the assertion after it reports a history
        // that never came.
        settle();
        return history->history().has_value();
    });
    ASSERT_TRUE(history->history());
    const PieceTimelineModel& pieces = history->pieces();
    ASSERT_EQ(pieces.rowCount(), 3);
    // Piece codes are the batch number and a position counted from 1, so index 2 is S-2-3.
    EXPECT_EQ(pieces.index(2).data().toString(), QStringLiteral("S-2-3"));
    EXPECT_TRUE(history->piecesView()->isVisible());
    // The dates of all pieces go into one list, since the checks below ask only that a time is
    // shown somewhere, not on which piece.
    QStringList dates;
    for (int piece = 0; piece < pieces.rowCount(); ++piece)
        dates << pieces.index(piece).data(PieceTimelineModel::DatesRole).toStringList();
    EXPECT_TRUE(dates.contains(QStringLiteral("05-6-2024 03:00")))
        << "on the 12-hour clock: " << dates.join(", ").toStdString();
    EXPECT_TRUE(dates.contains(QStringLiteral("02-6-2024 11:00")));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return !pieces.index(0).data(PieceTimelineModel::StageNamesRole).toStringList().contains(
            QStringLiteral("Loading..."));
    })) << "the stages are named once their names are read";
    QTest::qWait(50);
    settle();
    saveScreenshot(*history->dialog(), QStringLiteral("batch_history"));
    // The dialog already shows S-2, so this checks that old results go when a new search fails.
    // Awaiting the submission is enough to know that the search has ended.
    history->batchField()->setText(QStringLiteral("nothing"));
    await(history->onSubmitted());
    EXPECT_FALSE(history->history()) << "a search that finds nothing clears the card";
    // The dialog and the pages are closed and their remaining work is run before the window and
    // the user leave scope.
    history->dialog()->close();
    nav::Navigator::instance().clear();
    settle();
}

// A batch of many pieces is shown through one view: the dialog holds as many widgets as for a
// batch of three, and every piece is there to scroll to.
TEST_F(DocumentsBrowse, ABatchOfManyPiecesOpensWithoutAWidgetPerPiece)
{
    // Far above the widget limit checked below: even one widget per piece would make at least
    // 2000.
    const int count = 2000;
    store.run([count](sql::Connection& c) {
        c.insert(inventory_info{rid("big"), QStringLiteral("BIG"), 1, rid("frame"), rid("made2")});
        QStringList stages, measures;
        for (int i = 0; i < count; ++i) {
            stages << QStringLiteral("4");
            measures << QStringLiteral("1.0");
        }
        const QString states = QLatin1Char('[') + stages.join(QLatin1Char(',')) + QLatin1Char(']');
        // Swaps the first entry for 19 and keeps the other 1999, so the array still matches the
        // measures in length.
        const QString moved = QStringLiteral("[19,") + stages.mid(1).join(QLatin1Char(',')) + QLatin1Char(']');
        const QString amounts = QLatin1Char('[') + measures.join(QLatin1Char(',')) + QLatin1Char(']');
        c.insert(status("big1", "big", states, amounts, 0, day(2)));
        c.insert(status("big2", "big", moved, amounts, 0, day(4)));
    });
    BatchHistory* history = BatchHistory::getDialog(QStringLiteral("BIG"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        settle();
        return history->history().has_value();
    }));
    settle();
    // The limit covers the whole dialog, its fields and buttons included. What matters is that it
    // does not grow with the number of pieces.
    EXPECT_LT(history->dialog()->findChildren<QWidget*>().size(), 60);
    const QAbstractItemModel* pieces = history->piecesView()->model();
    ASSERT_EQ(pieces->rowCount(), count);
    // The last row must exist in the model even though it has not been scrolled to.
    EXPECT_EQ(pieces->index(count - 1, 0).data().toString(), QStringLiteral("BIG-2000"));
    // Piece 1 went from 4 to 19 and has two dates. Piece 2 stands at 4 in both rows, so its second
    // row adds no date.
    EXPECT_EQ(pieces->index(0, 0).data(PieceTimelineModel::DatesRole).toStringList().size(), 2)
        << "the first piece moved on";
    EXPECT_EQ(pieces->index(1, 0).data(PieceTimelineModel::DatesRole).toStringList().size(), 1);
    history->dialog()->close();
    settle();
}

// The stage discs drawn whole in `row` of the view: blobs of the accent at least a disc tall and
// wide (an arrow's head is smaller, a disc cut at the edge narrower).
int wholeDiscsIn(PieceTimelineView* view, int row)
{
    // The row's rectangle is used directly as pixel positions in this image, which holds when one
    // widget unit is one pixel.
    const QImage shown = view->viewport()->grab().toImage();
    // Clipping to the image keeps the pixel reads in range. A row scrolled out of sight leaves an
    // empty area, and the count is 0.
    const QRect area = view->visualRect(view->model()->index(row, 0)).intersected(shown.rect());
    // Pixels are compared for the exact colour, so smoothed edges that blend into the background
    // do not belong to a blob.
    const QRgb accent = AppTheme::stageAccent().rgb();
    // One flag per image pixel, at y * width + x. It keeps a blob from being counted again when
    // the scan reaches its other pixels.
    QVector<bool> seen(shown.width() * shown.height(), false);
    int discs = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (seen[y * shown.width() + x] || shown.pixel(x, y) != accent)
                continue;
            // Flood fill from the first pixel met, with a list as the stack instead of recursion.
            // The rectangle grows to enclose every pixel reached, so a symbol drawn inside a disc
            // does not make the disc smaller.
            QRect blob(x, y, 1, 1);
            QList<QPoint> next{QPoint(x, y)};
            seen[y * shown.width() + x] = true;
            while (!next.isEmpty()) {
                const QPoint at = next.takeLast();
                blob = blob.united(QRect(at, QSize(1, 1)));
                // Only side neighbours are followed, so blobs touching at a corner stay apart.
                for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint near = at + step;
                    // The area test has to come first: it keeps the index into seen and the pixel
                    // read inside the image.
                    if (!area.contains(near) || seen[near.y() * shown.width() + near.x()]
                        || shown.pixel(near) != accent)
                        continue;
                    // Marked when it is added, not when it is taken out, so no pixel waits in the
                    // list twice.
                    seen[near.y() * shown.width() + near.x()] = true;
                    next.append(near);
                }
            }
            // Both sides must reach 36 pixels. A disc cut at the edge to 20 by 40 fails on its
            // width and is not counted.
            if (blob.width() >= 36 && blob.height() >= 36)
                ++discs;
        }
    return discs;
}

// A piece that went through four stages, in the dialog at either window size: every stage is in
// sight on its row, and neither wheel hides one.
TEST_F(DocumentsBrowse, ABatchHistoryRowShowsEveryStageWithinTheDialogAndTheWheelScrollsDown)
{
    // Four pieces that move together through states 3, 4, 10 and 19 on 2 to 5 June. Each row
    // therefore has four dates and should show four discs.
    store.run([](sql::Connection& c) {
        c.insert(inventory_info{rid("w1"), QStringLiteral("WB"), 1, rid("frame"), rid("made")});
        const char* stages[] = {"[3,3,3,3]", "[4,4,4,4]", "[10,10,10,10]", "[19,19,19,19]"};
        for (int i = 0; i < 4; ++i)
            c.insert(status(QStringLiteral("w%1").arg(i + 2), "w1", QLatin1String(stages[i]),
                            "[1.0,1.0,1.0,1.0]", 0, day(2 + i)));
    });
    // Each size gets its own window and its own dialog, both gone before the next round.
    for (const QSize size : {QSize(1366, 768), QSize(800, 600)}) {
        QWidget window;
        window.resize(size);
        window.show();
        // getDialog() is given no parent, so the window is made active and is on screen before the
        // dialog opens.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        BatchHistory* history = BatchHistory::getDialog(QStringLiteral("WB"));
        // Waits for the stage names as well as the history, so the discs are counted on the row as
        // it finally looks.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            settle();
            return history->history().has_value()
                && !history->pieces().index(0).data(PieceTimelineModel::StageNamesRole).toStringList().contains(
                    QStringLiteral("Loading..."));
        }));
        UserInput::settle();
        PieceTimelineView* view = history->piecesView();
        // Confirms that the model has four stages first. A wrong count below then points at the
        // drawing and not at the data.
        ASSERT_EQ(view->model()->index(0, 0).data(PieceTimelineModel::DatesRole).toStringList().size(), 4);
        EXPECT_EQ(wholeDiscsIn(view, 0), 4) << size.width() << " wide, a dialog of " << history->dialog()->width();

        // A sideways wheel (a touchpad) hides no stage; the wheel scrolls the pieces down.
        const QPoint onRow = view->visualRect(view->model()->index(0, 0)).center();
        // Sends a wheel turn to the viewport. The event must be created with new, because
        // postEvent() takes ownership and deletes it after delivery. Only the angle is given: 120
        // is one notch, and a negative y turns the wheel towards the user.
        const auto wheel = [&](QPoint delta) {
            QCoreApplication::postEvent(view->viewport(),
                                        new QWheelEvent(onRow, view->viewport()->mapToGlobal(onRow), QPoint(), delta,
                                                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
            UserInput::settle();
        };
        wheel(QPoint(-120, 0));
        EXPECT_EQ(wholeDiscsIn(view, 0), 4) << "no row is scrolled sideways, " << size.width();
        wheel(QPoint(0, -120));
        // Holds only if four rows are taller than the view at both sizes; otherwise there would be
        // nothing to scroll.
        EXPECT_GT(view->verticalScrollBar()->value(), 0) << "the wheel scrolls the pieces down";
        saveScreenshot(*history->dialog(), QStringLiteral("batch_history_four_stages_%1").arg(size.width()));
        history->dialog()->close();
        settle();
    }
}

// The history dialog closed while the stage names load (the worker held): nothing is named in a
// dialog that is gone (the sanitizer build sees a freed one).
TEST_F(DocumentsBrowse, ABatchHistoryClosedWhileItsStagesAreNamedIsLeftAlone)
{
    // A first search is allowed to finish, so the dialog is fully open before the second one is
    // interrupted.
    BatchHistory* history = BatchHistory::getDialog(QStringLiteral("S-2-1"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        settle();
        return history->history().has_value();
    }));
    // A QPointer turns null when the dialog is deleted, so the test can ask about it later without
    // touching freed memory.
    QPointer<HkDialog> dialog = history->dialog();
    {
        // The order in this block matters: the search is submitted and the dialog closed while the
        // worker is held. The block's end releases the worker, and its answer arrives after the
        // dialog was closed.
        UserInput::HeldWorker held;
        history->batchField()->setText(QStringLiteral("S-1"));
        (void)history->onSubmitted();
        UserInput::key(Qt::Key_Escape, dialog);
    }
    // Both kinds of pending work are run, the store's and the interface's, so that a late answer
    // is delivered and the closed dialog is deleted.
    settle();
    UserInput::settle();
    EXPECT_TRUE(dialog.isNull());
}

// A product tapped in the Dispatch's "Select Product" and the dialog's model gone before the
// store answers: the answer finds no model.
TEST_F(DocumentsBrowse, AProductTappedAsTheManualEntryClosesIsLeftAlone)
{
    // S-1's piece finished: it may be dispatched.
    await(PreferenceDB::instance().putString(Preferences::saleStages,
                                             QStringLiteral(R"([{"stage":3,"name":"Moulding"},)"
                                                            R"({"stage":4,"name":"Finished Goods"},)"
                                                            R"({"stage":10,"name":"Dispatch"}])")));
    store.run([](sql::Connection& c) { c.insert(status("p2", "s1", "[4]", "[1.0]", 0, day(5))); });
    // The list and the counter are declared before the model, which is given references to them,
    // so they outlive it.
    rx::RxList<StockActionRowData> listed;
    int picked = 0;
    auto model = std::make_unique<ManualProductEntryModel>(listed, [&](const QString&) { ++picked; });
    // The stock has to be loaded before products can be listed and tapped.
    await(model->prepare());
    const QList<ProductWithStockStatus> shown = model->shownProducts(QString());
    // Without a product in stock the loop below would tap nothing and the test would pass without
    // checking anything.
    ASSERT_TRUE(std::any_of(shown.cbegin(), shown.cend(), [](const auto& line) { return line.stock > 0; }));
    {
        // The taps ask the store while the worker is held, and the model is destroyed inside the
        // same block, before any answer can come.
        UserInput::HeldWorker held;
        for (const ProductWithStockStatus& line : shown)
            if (line.stock > 0)
                model->tapProduct(line);
        model.reset();
    }
    settle();
    // The callback counts picks in a variable of the test. A count above 0 would mean that an
    // answer still reached the destroyed model's callback.
    EXPECT_EQ(picked, 0);
}

// A column's key as a user reads the list: the rows in this key's order are what a header asks.
struct Key {
    // A column number of ViewInventoryController.
    int column;
    bool ascending;
};

// A number that is not set sorts and searches like an empty text, so in ascending order it comes
// before all others.
QString orEmpty(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

// The expected order for one click on a header. Called once per key, it builds on the order
// already there: after date and then products, the rows are sorted by products and those with
// equal counts stay in date order.
void stableSortBy(QList<ReportInfo>& rows, Key key)
{
    const auto less = [column = key.column](const ReportInfo& a, const ReportInfo& b) {
        switch (column) {
        case ViewInventoryController::date:
            return a.doc.inventoryDate < b.doc.inventoryDate;
        case ViewInventoryController::dcNo:
            return a.doc.dcNo < b.doc.dcNo;
        case ViewInventoryController::poNo:
            return orEmpty(a.doc.poNo) < orEmpty(b.doc.poNo);
        // Sorted by how many lines a document has, not by product names.
        case ViewInventoryController::products:
            return a.items.size() < b.items.size();
        case ViewInventoryController::invoiceNo:
            return orEmpty(a.doc.invoiceNo) < orEmpty(b.doc.invoiceNo);
        // For a column without a case, such as client, all rows count as equal and the order stays
        // as it was.
        default:
            return false;
        }
    };
    // Descending swaps the arguments instead of reversing the result, so equal rows keep their
    // earlier order in both directions.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const ReportInfo& a, const ReportInfo& b) { return key.ascending ? less(a, b) : less(b, a); });
}

// The expected search: the term may be anywhere in the document, invoice or purchase order number
// or in the batch number of a line, in any case. An empty term matches everything, and a document
// without lines can be found only by its own numbers.
bool matches(const ReportInfo& row, const QString& term)
{
    const QString t = term.toLower();
    const auto has = [&](const QString& text) { return text.toLower().contains(t); };
    return term.isEmpty() || has(row.doc.dcNo) || has(orEmpty(row.doc.invoiceNo)) || has(orEmpty(row.doc.poNo))
        || std::any_of(row.items.begin(), row.items.end(),
                       [&](const ReportProductItem& item) { return has(item.inventory.batchNo); });
}

// 34 listed documents over two pages, with ties in every key, missing numbers, numbers beyond
// ASCII, and documents the list leaves out: inward and internal ones with one to three batches,
// a batch without its first status row, dispatches and returns naming batches that are gone.
class DocumentListPages : public DocumentListStore {
protected:
    void SetUp() override
    {
        store.run([](sql::Connection& c) {
            c.insert(product("steel", ProductType::purchase));
            c.insert(product("frame", ProductType::sales));
            for (int i = 0; i < 30; ++i) {
                // The closing x keeps ids apart: without it, documents 1 and 10 would pad to the
                // same id.
                const QString doc = QStringLiteral("in%1x").arg(i);
                // Every third document has no order number, and the rest share a handful of
                // values, so sorting by this column leaves many ties. The invoice numbers below
                // follow the same idea.
                std::optional<QString> po =
                    i % 3 == 0 ? std::nullopt : std::optional(QStringLiteral("PO-%1").arg(i % 5));
                std::optional<QString> invoice =
                    i % 4 == 0 ? std::nullopt : std::optional(QStringLiteral("Inv-%1").arg(QChar(u'a' + i % 6)));
                if (i == 7)
                    invoice = QStringLiteral("ÄRGER");
                // Set against document 13 to test the order of rare characters. QString compares
                // 16-bit units: U+1D49C is stored as D835 DC9C and comes before E000, whereas a
                // comparison of UTF-8 bytes (F0 against EE) would put it after.
                if (i == 11)
                    invoice = QStringLiteral("Inv-\U0001D49C"); // beyond the basic plane
                if (i == 13)
                    invoice = QStringLiteral("Inv-\uE000");
                // Documents 9, 19 and 29 share DC-DUP, and a dispatch below has it too, so even
                // the number column has ties.
                const QString dcNo = i % 10 == 9 ? QStringLiteral("DC-DUP") : QStringLiteral("DC-%1").arg(i);
                c.insert(inventory_doc_info{rid(doc), day(1 + i % 4),
                                            enumIndex(i % 2 ? DocTypes::inward : DocTypes::internal), dcNo, invoice, po,
                                            std::nullopt, std::nullopt, 0, std::nullopt});
                if (i == 8)
                    continue; // no batch: not listed
                // One to three batches: document 3 gets one, document 4 two and document 5 three.
                for (int b = 0; b <= i % 3; ++b) {
                    const QString batch = QStringLiteral("b%1x%2").arg(i).arg(b);
                    // The product of document 6 does not exist, which keeps that document off the
                    // list. Of the thirty, 28 remain, and the six dispatches and returns listed
                    // below make 34.
                    const QString of = i == 6 ? QStringLiteral("gone") : QStringLiteral("steel");
                    c.insert(inventory_info{rid(batch), QStringLiteral("B-%1-%2").arg(i).arg(b), 1, rid(of), rid(doc)});
                    // The second batch of document 5 has no row at the document's date: no line.
                    c.insert(status(QStringLiteral("s%1x%2").arg(i).arg(b), batch, "[4,4]", "[1.0,2.0]", 0,
                                    i == 5 && b == 1 ? day(9) : day(1 + i % 4)));
                }
            }
            // Adds a dispatch or return. The order number comes from the length of the document
            // number: "DC-40" has 5 characters and gives PO-2, "DC-DUP" has 6 and gives PO-0.
            const auto moved = [&c](const QString& doc, DocTypes type, const QString& dcNo, const QDateTime& date,
                                    std::optional<QString> details, int action = 0) {
                c.insert(inventory_doc_info{rid(doc), date, enumIndex(type), dcNo, std::nullopt,
                                            QStringLiteral("PO-%1").arg(dcNo.size() % 3), details, std::nullopt, action,
                                            std::nullopt});
            };
            // Together with pieces() this builds the inner parts of the details; the caller adds
            // the outer braces and joins several batches with commas.
            const auto entry = [](const QString& batch, const QString& statuses) {
                return QStringLiteral(R"("%1":{%2})").arg(rid(batch), statuses);
            };
            const auto pieces = [](const QString& status, const QString& list) {
                return QStringLiteral(R"("%1":{"batch_seq":[%2]})").arg(rid(status), list);
            };
            // Two batches in one dispatch, so this document has two lines, with two pieces and
            // one.
            moved("out1", DocTypes::outward, "DC-40", day(3),
                  '{' + entry("b1x0", pieces("s1x0", "1,2")) + ',' + entry("b2x1", pieces("s2x1", "1")) + '}');
            moved("out2", DocTypes::outward, "DC-DUP", day(2), '{' + entry("b4x0", pieces("s4x0", "2")) + '}');
            // The first status entry moved nothing; the second names the pieces.
            moved("out3", DocTypes::outward, "DC-42", day(4),
                  '{' + entry("b5x0", pieces("s5x1", "") + ',' + pieces("s5x0", "1")) + '}');
            // Its batch is gone: listed with no line.
            moved("out4", DocTypes::outward, "DC-43", day(1), '{' + entry("nobatch", pieces("s1x0", "1")) + '}');
            // Its status row is gone: that batch gives no line.
            moved("back1", DocTypes::returnDoc, "dc-44", day(4),
                  '{' + entry("b2x0", pieces("nostatus", "1")) + ',' + entry("b7x1", pieces("s7x1", "2")) + '}');
            moved("back2", DocTypes::returnDoc, "DC-45", day(2), '{' + entry("b10x0", pieces("s10x0", "1,2")) + '}');
            // Without details nothing says what was dispatched, and the document is not listed.
            moved("nodetails", DocTypes::outward, "DC-46", day(2), std::nullopt);
            // Complete in every other way, with an existing batch and status row: the action of 3
            // alone keeps it off the list.
            moved("deleted", DocTypes::outward, "DC-47", day(2), '{' + entry("b1x0", pieces("s1x0", "1")) + '}', 3);
            // Its type is 7, and it is not listed although it gets a batch of its own below.
            c.insert(inventory_doc_info{rid("odd"), day(1), 7, "DC-48", std::nullopt, std::nullopt, std::nullopt,
                                        std::nullopt, 0, std::nullopt});
            c.insert(inventory_info{rid("oddbatch"), QStringLiteral("B-ODD"), 1, rid("steel"), rid("odd")});
        });
    }
    // The whole list as built by assembling every document, by document number.
    QList<ReportInfo> everything()
    {
        // The range from 1990 to 2050 takes in every date used here, so nothing is left out
        // because of its date.
        QList<ReportInfo> rows = store.run([](sql::Connection& c) {
            return DocumentAssembly::assemble(c,
                                              InventoryDB::getReportData(c, QDateTime(QDate(1990, 1, 1), QTime(0, 0)),
                                                                         QDateTime(QDate(2050, 1, 1), QTime(0, 0))),
                                              false);
        });
        // Documents sharing a number keep the order in which they were assembled, and the
        // controller's pages have to agree with that too.
        stableSortBy(rows, {ViewInventoryController::dcNo, true});
        return rows;
    }
    // Every page of the list, one after the other.
    QList<ReportInfo> allPages(ViewInventoryController& controller)
    {
        QList<ReportInfo> shown;
        // Rounds up: 34 documents at 20 a page give (34 + 19) / 20 = 2 pages. With no match there
        // are no pages, and the result is empty.
        const int pages = (controller.matchingCount() + ViewInventoryController::rowsPerPage - 1)
            / ViewInventoryController::rowsPerPage;
        for (int page = 0; page < pages; ++page) {
            controller.showPage(page);
            // A page is read from the store, so its rows are there only after settling.
            settle();
            EXPECT_LE(controller.reportRows.size(), ViewInventoryController::rowsPerPage);
            shown += controller.reportRows.values();
        }
        return shown;
    }
};

// The pages, one after the other, are the whole list sorted and searched as one: every order a
// user can reach by headers, with every kind of term.
TEST_F(DocumentListPages, ThePagesTogetherAreTheWholeListSortedAndSearched)
{
    auto controller = start();
    // Built once and copied for each case, which is enough because this test writes nothing to the
    // store.
    const QList<ReportInfo> all = everything();
    ASSERT_EQ(all.size(), 34) << "the fixture lists 34 documents";
    EXPECT_EQ(controller->matchingCount(), 34);
    EXPECT_EQ(controller->reportRows.size(), ViewInventoryController::rowsPerPage);

    using C = ViewInventoryController;
    // Keys in the order the headers are clicked, so the last one decides and earlier ones break
    // ties. One case clicks date twice with the order number in between; another ends on client,
    // which must change nothing.
    const QList<QList<Key>> sorts{{},
                                  {{C::dcNo, false}},
                                  {{C::date, false}},
                                  {{C::products, true}},
                                  {{C::date, true}, {C::products, false}},
                                  {{C::invoiceNo, true}},
                                  {{C::poNo, true}, {C::invoiceNo, false}},
                                  {{C::date, true}, {C::poNo, false}, {C::date, false}},
                                  {{C::poNo, false}, {C::client, true}}};
    // Covers no term, part of a batch number, a capital beyond ASCII written small, a shared
    // number, an order number, an invoice prefix and a term without any match.
    const QStringList terms{QString(), "b-2", "ärg", "DC-DUP", "po-3", "inv-", "nothing"};
    for (const QList<Key>& sort : sorts) {
        for (const QString& term : terms) {
            // Reloading brings the controller back to number order, the order of the copied list.
            // Otherwise the sorts of the previous case would still decide ties.
            controller->loadDocuments();
            settle();
            controller->setSearchTerm(term);
            QList<ReportInfo> expected = all;
            // The same keys go to both sides in step. The controller is not settled between them,
            // so several loads can overlap and the last one has to win.
            for (const Key& key : sort) {
                controller->sortInventory(key.column, key.ascending);
                stableSortBy(expected, key);
            }
            // Removing rows after sorting leaves the others in order, so it makes no difference
            // that the controller was given the term first.
            expected.removeIf([&](const ReportInfo& row) { return !matches(row, term); });
            settle();
            const QString asked = QStringLiteral("term \"%1\", %2 sorts, last on column %3")
                                      .arg(term)
                                      .arg(sort.size())
                                      .arg(sort.isEmpty() ? -1 : sort.last().column);
            ASSERT_EQ(controller->matchingCount(), expected.size()) << qPrintable(asked);
            // Must hold even when the term matches nothing: an empty search is not the same as an
            // empty store.
            EXPECT_TRUE(controller->hasDocuments());
            const QList<ReportInfo> shown = allPages(*controller);
            // Numbers first, because a failure is then easy to read. The full comparison after it
            // is still needed, since several documents share a number and their lines could
            // differ.
            EXPECT_EQ(numbers(shown), numbers(expected)) << qPrintable(asked);
            EXPECT_TRUE(shown == expected) << "the lines of each document as the whole list builds them";
        }
    }
}

// The screen over the pages: the last page, a sort on a page that is gone, and a document
// written while the user is on the second page.
TEST_F(DocumentListPages, TheScreenPagesThroughTheStoreAndAWriteReloadsToTheFirstPage)
{
    const SignedInUser owner(0, QJsonObject{});
    // The registration comes before the page, which is built directly here and not through its
    // route.
    InventoryBinding::dependencies();
    InventoryView page;
    page.resize(1366, 900);
    page.show();
    settle();
    EXPECT_EQ(page.pager()->rangeText(), QStringLiteral("1–20 of 34"));
    page.pager()->nextButton()->click();
    settle();
    EXPECT_EQ(page.pager()->rangeText(), QStringLiteral("21–34 of 34"));
    // 34 documents less the 20 on the first page.
    ASSERT_EQ(page.table()->rowCount(), 14);
    const QList<ReportInfo> all = everything();
    // Capitals sort before small letters, so "dc-44" is the last of all documents.
    EXPECT_EQ(page.table()->text(13, ViewInventoryController::dcNo), all.last().doc.dcNo);

    // The search runs over every page and starts again on the first.
    QTest::keyClicks(page.searchField(), QStringLiteral("b-2"));
    settle();
    // Twelve documents match: 2 and 20 to 29 by their own batches, and DC-40 through its line of
    // B-2-1. They fit on one page, so the range ends at the count.
    const auto found = std::count_if(all.begin(), all.end(), [](const ReportInfo& r) { return matches(r, "b-2"); });
    ASSERT_GT(found, 0);
    EXPECT_EQ(page.pager()->page(), 0);
    EXPECT_EQ(page.pager()->rangeText(), QStringLiteral("1–%1 of %1").arg(found));
    page.searchField()->clear();
    settle();

    // A document saved while the second page is shown: the list reloads, counts it and starts
    // again on the first page by document number.
    page.pager()->nextButton()->click();
    settle();
    // Leaves the default order on purpose, so that the return to number order after the reload can
    // be seen.
    page.controller()->sortInventory(ViewInventoryController::date, false);
    settle();
    store.run([](sql::Connection& c) {
        c.insert(inventory_doc_info{rid("late"), day(5), 0, "DC-0", std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt, 1, std::nullopt});
        c.insert(inventory_info{rid("latebatch"), QStringLiteral("B-LATE"), 1, rid("steel"), rid("late")});
        c.insert(status("latestatus", "latebatch", "[4,4]", "[1.0,2.0]", 0, day(5)));
    });
    // The rows were written straight to the connection, so it is this notice that makes the list
    // reload.
    InventoryAppDatabase::instance().notifyListeners(ListenerTables::inventory_doc_info, rid("late"),
                                                     ListenerEvents::upsert);
    settle();
    // One document more than before, and the first page again although the second was open.
    EXPECT_EQ(page.pager()->rangeText(), QStringLiteral("1–20 of 35"));
    EXPECT_EQ(page.table()->text(0, ViewInventoryController::dcNo), QStringLiteral("DC-0"));
    EXPECT_EQ(page.controller()->sortColumn(), int(ViewInventoryController::dcNo));

    // Documents gone without a word while the second page is shown: a sort shows the last page left.
    page.pager()->nextButton()->click();
    settle();
    // No notice is sent this time, so the page still believes in a second page until it next asks
    // the store.
    store.run([](sql::Connection& c) { c.execute(QStringLiteral("DELETE FROM inventory_doc_info WHERE type = 0")); });
    page.controller()->sortInventory(ViewInventoryController::dcNo, false);
    settle();
    // The documents left fit on one page. The sort asks for the second, which no longer exists,
    // and must end on the first with rows in it instead of on an empty page.
    EXPECT_EQ(page.pager()->page(), 0);
    EXPECT_EQ(page.table()->rowCount(), page.controller()->matchingCount());
    EXPECT_GT(page.table()->rowCount(), 0);
    rx::Registry::instance().reset();
}

} // namespace
