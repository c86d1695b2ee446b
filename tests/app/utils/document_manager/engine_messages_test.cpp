/*
 * Feeds the document engine input it must refuse and checks the exact text the user would see.
 * Each table row starts from a document or move built anew, breaks one thing, and expects success
 * to be false with that row's message. The loops call only the prepare methods, which hand their
 * result back, so the batch stored at the start of a test serves its whole table. The label in
 * each row is printed on a mismatch, because the loops share the same expectation lines.
 */
#include "engine_store.h"

#include <functional>

namespace {

class EngineMessages : public EngineStore {};

// An empty department list, passed as the purchase list as well in the inward case.
const QString noSale = "[]";
// Holds stage 1 beside stage 3, so the batch checks run as for a company with staging. With stage
// 3 alone, a cleared batch number gives the "select batch" text instead of the "enter batch
// number" one.
const QString staging = R"([{"stage":1,"name":"Staging"},{"stage":3,"name":"Moulding"}])";
const QString storesOnly = R"([{"stage":6,"name":"Store"}])";
const QString mouldingOnly = R"([{"stage":3,"name":"Moulding"}])";
const QString stock = R"([{"stage":15,"name":"Store"}])";

TEST_F(EngineMessages, NewDocumentRefusals)
{
    // One piece of 1.0 kg, in stock from the 1st at 10:00. It supplies the taken number B-m1, the
    // material that comes in too late and the material that falls short.
    storeBatch("m1", "resin", DocTypes::inward, {{at(1), "[15]", "[1.0]"}});
    struct Case {
        const char* what;
        QString sale;
        QString purchase;
        DocTypes type;
        std::function<void(DocumentData&)> change;
        QString message;
    };
    // The edge values sit just past each limit. The clock stands at 12:00:00, so 12:00:01 is
    // already refused although the text speaks of today. A quantity that does not parse as a whole
    // number, such as 2.5, gets the same text as 0. 2147483647 is the largest 32-bit int and must
    // reach the upper limit check without overflowing.
    const Case cases[] = {
        {"no lines", staging, stock, DocTypes::internal, [](DocumentData& d) { d.products.clear(); },
         "Please add products\nAdd products to continue"},
        {"no document number", staging, stock, DocTypes::internal, [](DocumentData& d) { d.dcNo.clear(); },
         "Please enter document number"},
        {"a second after now", staging, stock, DocTypes::internal,
         [](DocumentData& d) { d.date = QDateTime(QDate(2024, 3, 10), QTime(12, 0, 1)); },
         "Document date should not be greater than today"},
        {"no purchase department", staging, noSale, DocTypes::inward, [](DocumentData&) {},
         "No purchase department found\nPlease add purchase department to continue"},
        {"no sale department", noSale, stock, DocTypes::internal, [](DocumentData&) {},
         "No sale department found\nPlease add sale department to continue"},
        {"no production department", R"([{"stage":10,"name":"Dispatch"}])", stock, DocTypes::internal,
         [](DocumentData&) {}, "No Sale supported department found\nPlease add BoM supported department to continue"},
        {"quantity 0", staging, stock, DocTypes::internal, [](DocumentData& d) { d.products[0].qty = "0"; },
         "Quantity should be greater than 0"},
        {"quantity no number", staging, stock, DocTypes::internal, [](DocumentData& d) { d.products[0].qty = "2.5"; },
         "Quantity should be greater than 0"},
        {"one piece more than a batch holds", staging, stock, DocTypes::internal,
         [](DocumentData& d) { d.products[0].qty = QString::number(PieceArrays::maxPieces + 1); },
         "Quantity should not be greater than 50000"},
        {"the largest whole number", staging, stock, DocTypes::internal,
         [](DocumentData& d) { d.products[0].qty = "2147483647"; }, "Quantity should not be greater than 50000"},
        {"direct production without batch", mouldingOnly, stock, DocTypes::internal,
         [](DocumentData& d) { d.products[0].batchNo.clear(); }, "Please select batch for Tray product"},
        {"batch number taken", staging, stock, DocTypes::internal,
         [](DocumentData& d) { d.products[0].batchNo = "B-m1"; }, "Batch number B-m1 already exist"},
        {"blank batch number", staging, stock, DocTypes::internal,
         [](DocumentData& d) { d.products[0].batchNo = "  "; }, "Please enter batch number for Tray product"},
        {"measure no number", staging, stock, DocTypes::internal,
         [](DocumentData& d) { d.products[0].measure = "1,5"; }, "Please enter a valid measure for Tray product"},
        {"measure rounds to nothing", stock, stock, DocTypes::inward,
         [](DocumentData& d) {
             // trayLine counts in individual units, so the line is switched to weight to make the
             // measure convert from grams to kilograms.
             d.products[0].baseUnit = enumIndex(UnitCategory::weight);
             d.products[0].unit = enumIndex(WeightUnit::Gram);
             // 2.5 g is 0.0025 kg, which rounds to 0.00 at two decimals, so the piece would be
             // stored without any weight.
             d.products[0].measure = "2.5";
         },
         "Measure of Tray product is too small\nIt would be stored as 0.00 Kilogram"},
        {"material batch without a row before the date", mouldingOnly, stock, DocTypes::internal,
         [](DocumentData& d) {
             d.date = at(1, 9); // an hour before the material came in
             // Asks for exactly the 1.0 kg the batch holds, so the early date is the one reason
             // left to refuse; the next case asks for 1.5 kg on a later date.
             d.products[0].billOfMaterials = {resinLine(1.0, {"m1"})};
         },
         "No inventory status found for batch B-m1"},
        {"not enough material", mouldingOnly, stock, DocTypes::internal,
         [](DocumentData& d) { d.products[0].billOfMaterials = {resinLine(1.5, {"m1"})}; },
         "Required quantity is greater than available quantity for Resin"},
    };
    for (const Case& c : cases) {
        // Both lists are written and awaited before the engine runs, since it reads them from the
        // stored preferences. Each case sets both, so nothing carries over from the case before.
        departments(c.sale, c.purchase);
        DocumentData data = document(c.type, {trayLine("T-1")});
        c.change(data);
        const DocumentResponse response = await(DocumentManager().prepareInvetoryWithDocument(data));
        EXPECT_FALSE(response.success) << c.what;
        EXPECT_EQ(response.message, c.message) << c.what;
    }
}

TEST_F(EngineMessages, StockUpdateAndHeaderEditRefusals)
{
    // Two pieces with rows on the 3rd, 6th and 7th: piece 1 stays in stage 3, piece 2 goes from 4
    // to 6 on the 7th. The later rows are what the back-dated move and the header edit collide
    // with.
    storeBatch("s1", "tray", DocTypes::internal,
               {{at(3), "[3,4]", "[1.0,1.0]"}, {at(6), "[3,4]", "[1.0,1.0]"}, {at(7), "[3,6]", "[1.0,1.0]"}}, 0);
    auto row = [](int piece, Stages from, Stages to) { return move("s1", piece, from, to); };
    struct MoveCase {
        const char* what;
        QList<StockActionRowData> rows;
        QDateTime date;
        QString message;
    };
    // A row whose stages are equal counts as no move, hence the same text as an empty list. In the
    // last case piece 2 would go to store 2 (7) on the 5th; the row of the 6th still has it in 4,
    // but the row of the 7th has it in 6, which contradicts the move.
    const MoveCase moves[] = {
        {"no rows", {}, at(9), "No inventory found for stock update"},
        {"every row stays", {row(1, Stages::saleFG, Stages::saleFG)}, at(9), "No inventory found for stock update"},
        {"production to dispatch",
         {row(1, Stages::saleProduction, Stages::saleDispatch)},
         at(9),
         "Unable to update inventory status"},
        {"before the first row",
         {row(1, Stages::saleProduction, Stages::saleFG)},
         at(2),
         "No inventory status found for stock update"},
        {"contradicted later",
         {row(2, Stages::saleFG, Stages::saleStore2)},
         at(5),
         "Unable to update inventory status"},
    };
    for (const MoveCase& c : moves) {
        const StockUpdateResponse response =
            await(DocumentManager().prepareInventoryForStockUpdate({c.rows, "", c.date}));
        EXPECT_FALSE(response.success) << c.what;
        EXPECT_EQ(response.message, c.message) << c.what;
    }

    struct HeaderCase {
        const char* what;
        // storeBatch names the document "doc-" plus the batch id, so batch s1 belongs to doc-s1.
        QString docId;
        std::function<void(DocumentData&)> change;
        QString message;
    };
    const HeaderCase headers[] = {
        {"no document number", "doc-s1", [](DocumentData& d) { d.dcNo.clear(); }, "Please enter document number"},
        {"in the future", "doc-s1", [](DocumentData& d) { d.date = at(11); },
         "Document date should not be greater than today"},
        {"no such document", "missing", [](DocumentData&) {}, "No data found for this document"},
        {"past a later move", "doc-s1", [](DocumentData& d) { d.date = at(8); },
         "Batch B-s1 was updated after the document date\nPlease choose an earlier date"},
    };
    for (const HeaderCase& c : headers) {
        // The 4th lies between the batch's first row and its next one. The line list is empty,
        // which a header edit does not refuse, unlike a new document.
        DocumentData data = document(DocTypes::internal, {}, at(4));
        c.change(data);
        const UpdateDocumentResponse response =
            await(DocumentManager().prepareUpdateInvetoryWithDocument(c.docId, data));
        EXPECT_FALSE(response.success) << c.what;
        EXPECT_EQ(response.message, c.message) << c.what;
    }
}

} // namespace
