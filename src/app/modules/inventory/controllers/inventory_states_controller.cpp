/*
 * Turns piece codes into rows and moves all listed pieces to one target stage. Codes from the
 * scanner, the opening arguments and a restored entry pass through one queue, whose handler checks
 * each against its batch's latest status row before listing it. start() confirms the target stage,
 * then loads the header defaults, queues the given codes and fetches either the edited document or
 * the unsaved entry. save() checks, and its work runs inside `saving`: a new move after a yes, or
 * a header edit that leaves the pieces alone. Prompt callbacks hold the controller weakly, because
 * they can outlast the screen.
 */
#include "inventory_states_controller.h"

#include "app/modules/inventory/controllers/document_header_update.h"
#include "app/modules/inventory/controllers/stage_move_save.h"
#include "app/modules/inventory/controllers/stage_move_texts.h"

#include "app/database/models/client_db.h"
#include "app/database/models/inventory_db.h"
#include "app/database/models/inventory_status_db.h"
#include "app/database/models/preference_db.h"
#include "app/utils/document_manager.h"
#include "app/domain/inventory_records/doc_details.h"
#include "app/domain/inventory_records/doc_extras.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/domain/inventory_records/piece_code.h"
#include "app/utils/utils.h"
#include "platform/navigation/navigator.h"
#include "platform/state/bound_task.h"
#include "app/domain/log_categories.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// What this screen alone tells the user.
namespace Texts {
using namespace StageMoveTexts;
const QString invalidCode = QStringLiteral("Please enter valid batch number");
// Ends with a space because the target's name is joined directly to it; departmentMissing starts
// with one because the stage's name goes in front.
const QString cannotMoveTo = QStringLiteral("This product can't be moved to ");
const QString alreadyListed = QStringLiteral("Item already exist");
const QString alreadyThere = QStringLiteral("Item already in same stage");
const QString selectAllBatches = QStringLiteral("Please select batch for all Bill of Materials");
const QString noRows = QStringLiteral("Please add batches");
const QString updated = QStringLiteral("Document updated successfully");
const QString restoreQuestion = QStringLiteral("Do you want to restore unsaved entries?");
const QString afterLimit = QStringLiteral("Date cannot be in after 2030");
const QString departmentMissing =
    QStringLiteral(" department is not present in the system. Please add it from Settings -> Department");
} // namespace Texts

// JSON's null as text, written over the unsaved entry to discard it; the preference key itself
// stays.
const QString cleared = QStringLiteral("null");

// A stage that the table does not list is unrestricted: a null list permits every target, whereas
// an empty list permits none.
bool hasEntry(const StageTransitions& table, Stages from, Stages to)
{
    const QList<Stages>* allowed = table.allowedFrom(from);
    return !allowed || allowed->contains(to);
}

} // namespace

// A move to saleReturn counts as a return from dispatch only when saleDispatch is its sole source
// stage; with an empty fromStages the same target writes no document. The initializer reads the
// member args, which is declared first and already filled, not the moved-from parameter.
// shared_from_this() sits inside the lambdas because it cannot be used until a shared pointer owns
// the object.
InventoryStatesController::InventoryStatesController(StageMoveArgs args_)
    : args(std::move(args_)),
      isReturnFromDispatch(args.target == Stages::saleReturn && args.fromStages == QList<Stages>{Stages::saleDispatch}),
      codes([this] { return std::static_pointer_cast<void>(shared_from_this()); },
            [this](QString code) { return handleCode(std::move(code)); })
{
}

void InventoryStatesController::showMessage(const QString& message) const
{
    nav::Navigator::instance().prompts().showMessage(message);
}

QCoro::Task<void> InventoryStatesController::start()
{
    // Keeps the controller alive through the waits below, since the screen does not await this
    // coroutine and may be closed meanwhile.
    auto self = shared_from_this();
    // Without its department the screen has closed: nothing more is loaded or asked over the
    // page beneath.
    QCoro::Task<bool> checking = checkTarget();
    if (!co_await std::move(checking))
        co_return;
    // A failure here costs only the suggested document number, so the rest of the loading goes on.
    try {
        co_await loadValues();
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "stage move load:" << error.what();
    }
    loadBatchSeqs();
    // Has to follow loadValues(): both set docNo, and the stored document's number must replace
    // the suggested one.
    co_await loadEditDoc();
    if (!isEdit())
        co_await loadOldDispatchBatch();
}

QCoro::Task<bool> InventoryStatesController::checkTarget()
{
    const InventoryStages stages;
    try {
        if (co_await stages.isStagePresent(args.target)) {
            const auto name = co_await stages.getStageName(args.target);
            targetName.set(name);
            co_return true;
        }
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "stage move departments:" << error.what();
    }
    // A failed look-up falls through to here and ends like an absent stage. The message uses the
    // enum name because targetName is set only on success.
    closeScreen();
    showMessage(enumName(args.target) + Texts::departmentMissing);
    co_return false;
}

QCoro::Task<void> InventoryStatesController::loadValues()
{
    const std::optional<QString> last =
        co_await PreferenceDB::instance().getString(Preferences::lastDocNumber, QStringLiteral("DOC_000"));
    // An absent preference becomes an empty text and takes the same branch as a blank one, so
    // `*last` is read only when it holds a value.
    const QString text = last.value_or(QString()).trimmed().isEmpty() ? QStringLiteral("DOC_000") : *last;
    docNo = Utils::generateNextNumber(text);
    // docNo is a plain string that notifies nobody; this step is the change an observer of the
    // header can see.
    headerRevision.set(headerRevision() + 1);
}

void InventoryStatesController::loadBatchSeqs()
{
    // Drops repeats before they reach the queue, where each would cost another look-up and could
    // end in an "already exist" message. Batch B7 with pieces 3, 3 and 5 queues two codes, in the
    // order given.
    QStringList listed;
    for (const auto& [batchNo, pieces] : args.batchSeqList) {
        for (int piece : pieces) {
            const QString code = pieceCode(batchNo, piece);
            if (!listed.contains(code))
                listed << code;
        }
    }
    for (const QString& code : listed)
        addCode(code);
}

QCoro::Task<void> InventoryStatesController::loadEditDoc()
{
    if (!args.docId)
        co_return;
    try {
        const std::optional<ReportInfo> report = co_await Utils::getDocumentReportData(*args.docId);
        if (!report)
            co_return;
        client = report->client;
        clientName.set(report->client ? report->client->name : QString());
        date.reset(report->doc.inventoryDate);
        docNo = report->doc.dcNo;
        invoiceNo = report->doc.invoiceNo.value_or(QString());
        poNo = report->doc.poNo.value_or(QString());
        if (report->doc.extras)
            vehicleNo = DocExtras::fromJson(*report->doc.extras).vehicleNo.value_or(QString());
        note = report->note;
        headerRevision.set(headerRevision() + 1);
        if (!report->doc.details)
            co_return;
        const QString stageName = enumName(args.target);
        QList<StockActionRowData> shown;
        // The details nest batch id, status row id and piece numbers, and each piece becomes one
        // row. A batch with pieces 3 and 5 under one status row gives two rows that share its
        // statusId.
        for (const auto& [batchId, statuses] : DocDetails::fromJson(*report->doc.details).batches) {
            const auto item = std::find_if(report->items.cbegin(), report->items.cend(),
                                           [&](const ReportProductItem& i) { return i.inventory.id == batchId; });
            // A batch the document no longer shows (deleted meanwhile) cannot be listed; the
            // others still are, so the header stays editable.
            if (item == report->items.cend())
                continue;
            for (const auto& [statusId, sequence] : statuses.statuses) {
                for (int piece : sequence.batchSeq) {
                    StockActionRowData row;
                    row.pieceCode = pieceCode(item->inventory.batchNo, piece);
                    row.batchNo = item->inventory.batchNo;
                    row.pieceNo = piece;
                    row.productName = item->product.name;
                    // Both stages are the target, because the document has already moved these
                    // pieces and a header edit moves none.
                    row.currentStage = args.target;
                    row.targetStage = args.target;
                    row.currentStageName = stageName;
                    row.targetStageName = stageName;
                    row.inventory = item->inventory;
                    // The details supply only the status row's id. Empty lists are enough for the
                    // rest, since saveEdit() sends the header fields and never these rows.
                    row.inventoryStatus.id = statusId;
                    row.inventoryStatus.statesMap = QStringLiteral("[]");
                    row.inventoryStatus.unitValue = QStringLiteral("[]");
                    row.inventoryStatus.action = enumIndex(ActionTypes::create);
                    row.product = item->product;
                    row.billOfMaterials = QList<BillOfMaterialItemForUI>();
                    shown.append(row);
                }
            }
        }
        // Assigned in one go after everything was read, so details that fail midway add no partial
        // list, although the header fields are filled by then.
        rows.assign(shown);
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "stage move document:" << error.what();
        sayOnScreen(QStringLiteral("Could not load the document\nPlease close it and try again"));
    }
}

QCoro::Task<void> InventoryStatesController::loadOldDispatchBatch()
{
    if (!keepsUnsavedEntry())
        co_return;
    const std::optional<DispatchPref> entry = co_await DispatchPref::fromPref();
    if (!entry)
        co_return;
    std::weak_ptr<InventoryStatesController> weak = weak_from_this();
    nav::Navigator::instance().prompts().confirm(restoreTitle, Texts::restoreQuestion, [weak, kept = *entry](bool yes) {
        // If the screen closed before the answer, the entry is neither restored nor cleared and
        // stays stored for the next opening.
        const auto controller = weak.lock();
        if (!controller)
            return;
        if (yes)
            (void)controller->restore(kept);
        else
            (void)PreferenceDB::instance().putString(Preferences::unsavedDispatchBatch, cleared);
    });
}

QCoro::Task<void> InventoryStatesController::restore(DispatchPref entry)
{
    auto self = shared_from_this();
    date.reset(entry.date);
    if (entry.client) {
        // A customer who cannot be loaded is left out instead of ending the restore; the numbers,
        // note and pieces still come back.
        try {
            client = co_await ClientDB::instance().getClientById(*entry.client);
        } catch (const std::exception& error) {
            qCWarning(lcInventory).noquote() << "restore customer:" << error.what();
            client.reset();
        }
        clientName.set(client ? client->name : QString());
    }
    docNo = entry.docNo.value_or(QString());
    invoiceNo = entry.invoiceNo.value_or(QString());
    poNo = entry.poNo.value_or(QString());
    vehicleNo = entry.vehicleNo.value_or(QString());
    note = entry.note.value_or(QString());
    headerRevision.set(headerRevision() + 1);
    // The codes come last because handling one can save the entry anew from the header fields,
    // which must hold the restored values by then. They go through the queue instead of straight
    // into rows, so a piece that has moved on since is checked against its present stage and
    // refused if it no longer fits.
    for (const QString& code : entry.batches)
        addCode(code);
}

void InventoryStatesController::addCode(const QString& code)
{
    codes.push(code);
}

QCoro::Task<void> InventoryStatesController::handleCode(QString code)
{
    if (code.isEmpty())
        co_return;
    // Tells whether to save the entry, not whether a row was added: an unknown batch or a failed
    // look-up also gives true, while a piece refused by the stage rules gives false.
    bool keep = false;
    try {
        keep = co_await addBatchToList(code);
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "piece lookup:" << error.what();
        sayOnScreen(Texts::lookupFailed);
        keep = true;
    }
    scannerDone();
    if (keep)
        saveCurrentDispatchBatchStatus();
}

// The order of the checks decides which message the user sees: the code's form, the batch, its
// status, the piece range, the sales or purchase rules, a repeat, and last a piece already at the
// target. Rows are touched only at the very end, so each early return leaves the list as it was.
QCoro::Task<bool> InventoryStatesController::addBatchToList(QString code)
{
    const std::optional<PieceCode> split = PieceCode::split(code);
    if (!split) {
        sayOnScreen(Texts::invalidCode);
        co_return false;
    }
    // The piece number is read before any look-up: "B7-x" is a failed read, whatever B7 is.
    if (!split->pieceNo) {
        sayOnScreen(Texts::lookupFailed);
        co_return true;
    }
    const std::optional<InventoryWithProductAndStatus> found =
        co_await InventoryDB::instance().getLatestInventoryByBatchNo(split->batchNo);
    if (!found) {
        sayOnScreen(Texts::batchNotFound);
        co_return true;
    }
    const QList<Stages> stages = PieceArrays::statesMapFromJson(found->status.statesMap);
    if (stages.isEmpty()) {
        sayOnScreen(Texts::noStatus);
        co_return false;
    }
    // Pieces count from 1 and the list from 0. With five stages, piece 5 reads index 4, while
    // pieces 0 and 6 are refused before the list is indexed.
    if (*split->pieceNo < 1 || *split->pieceNo > stages.size()) {
        sayOnScreen(Texts::lookupFailed);
        co_return true;
    }
    const int piece = *split->pieceNo;
    const Stages current = stages.at(piece - 1);
    const ProductType productType = static_cast<ProductType>(found->product.type);
    const Stages target = args.target;
    const auto refuseTarget = [&] { sayOnScreen(Texts::cannotMoveTo + targetName()); };
    if (args.type == StageType::sales) {
        // Only the plain purchase type is turned away; a product of another type goes on to the
        // transition table. The purchase branch below mirrors this for the sales type.
        if (productType == ProductType::purchase) {
            sayOnScreen(Texts::purchaseOnSale);
            co_return false;
        }
        if (!hasEntry(InventoryStages::saleTransitions, current, target)) {
            refuseTarget();
            co_return false;
        }
    }
    // Narrows the move further than the transition tables do: a sales or purchase piece has to
    // pass both its table and this list.
    if (!args.fromStages.isEmpty() && !args.fromStages.contains(current)) {
        refuseTarget();
        co_return false;
    }
    if (args.type == StageType::purchase) {
        if (productType == ProductType::sales) {
            sayOnScreen(Texts::saleOnPurchase);
            co_return false;
        }
        if (!hasEntry(InventoryStages::purchaseTransitions, current, target)) {
            refuseTarget();
            co_return false;
        }
    }
    // The same piece however its number was written (B7-3, B7-03).
    const auto listed = std::any_of(rows.values().cbegin(), rows.values().cend(), [&](const StockActionRowData& r) {
        return r.pieceCode == code || (r.batchNo == split->batchNo && r.pieceNo == piece);
    });
    if (listed) {
        sayOnScreen(Texts::alreadyListed);
        co_return false;
    }
    // In a sales or purchase move this is reached only if the table has no entry for the current
    // stage or lets it lead to itself; otherwise the refusal above has come first.
    if (current == target) {
        sayOnScreen(Texts::alreadyThere);
        co_return false;
    }
    StockActionRowData row;
    row.pieceCode = code;
    row.batchNo = split->batchNo;
    row.pieceNo = piece;
    row.productName = found->product.name;
    row.currentStageName = co_await InventoryStages().getStageName(current);
    row.currentStage = current;
    row.targetStage = target;
    row.inventory = found->inventory;
    row.inventoryStatus = found->status;
    row.product = found->product;
    // Only a piece going from staging into one of bomStages needs material batches. For other
    // moves billOfMaterials keeps its default, and a product without bill of material lines gets
    // an empty list with no question asked.
    if (current == Stages::saleStaging && InventoryStages::bomStages.contains(target)) {
        DocumentManager engine;
        const QList<BillOfMaterialItem> lines = co_await engine.getBoMItemList(found->product.id, date.value());
        if (lines.isEmpty()) {
            row.billOfMaterials = QList<BillOfMaterialItemForUI>();
        } else {
            // The queue stays on this code while the user chooses, so codes scanned meanwhile wait
            // their turn.
            QCoro::Task<std::optional<QList<BillOfMaterialItemForUI>>> asking =
                askBillOfMaterialBatches(found->product, date.value(), 1);
            std::optional<QList<BillOfMaterialItemForUI>> chosen = co_await std::move(asking);
            // No value, as opposed to an empty list, marks a choice that was not completed; the
            // piece is dropped and has to be entered again.
            if (!chosen) {
                sayOnScreen(Texts::selectAllBatches);
                co_return false;
            }
            row.billOfMaterials = std::move(*chosen);
        }
    }
    // The repeat check still holds after the waits above, because the queue handles one code at a
    // time and no other code can have listed this piece meanwhile.
    rows.append(row);
    co_return true;
}

void InventoryStatesController::removeRow(qsizetype index)
{
    // An edit's rows only show what the document moved, so they cannot be taken out. An index
    // outside the list is ignored.
    if (isEdit() || index < 0 || index >= rows.size())
        return;
    QList<StockActionRowData> kept = rows.values();
    kept.removeAt(index);
    rows.assign(kept);
}

void InventoryStatesController::setClient(const client_info& picked)
{
    client = picked;
    clientName.set(picked.name);
    saveCurrentDispatchBatchStatus();
}

void InventoryStatesController::typedDate(const QString& text)
{
    (void)date.setText(text);
}

void InventoryStatesController::pickedDay(const QDate& day)
{
    date.pickDay(day);
    saveCurrentDispatchBatchStatus();
}

void InventoryStatesController::pickedTime(int hour, int minute)
{
    date.setTime(hour, minute);
}

std::optional<QString> InventoryStatesController::dateProblem() const
{
    return date.problem(Texts::afterLimit);
}

// Replaces the whole stored entry with the current fields each time, so header texts typed since
// the last call go along with it. Does nothing for other targets or for an edit.
void InventoryStatesController::saveCurrentDispatchBatchStatus()
{
    if (!keepsUnsavedEntry())
        return;
    DispatchPref entry;
    entry.date = date.value();
    // Only the codes are kept, not the stages or products behind them; restore() looks these up
    // afresh.
    for (const StockActionRowData& row : rows.values())
        entry.batches << row.pieceCode;
    if (client)
        entry.client = client->id;
    entry.docNo = docNo;
    entry.invoiceNo = invoiceNo;
    entry.poNo = poNo;
    entry.vehicleNo = vehicleNo;
    entry.note = note;
    // Not awaited, so scanning goes on while the preference is written, and a failure is only
    // logged.
    rx::runLogged(PreferenceDB::instance().putString(Preferences::unsavedDispatchBatch, entry.toJsonString()),
                  rx::LogError{lcInventory, "unsaved dispatch:"});
}

QCoro::Task<void> InventoryStatesController::save()
{
    auto self = shared_from_this();
    // Stops a second save while a write is running. An open question does not count as running;
    // the write that follows a yes goes through `saving` as well.
    if (saving.isRunning())
        co_return;
    if (rows.isEmpty()) {
        showMessage(Texts::noRows);
        co_return;
    }
    // A header edit moves no piece: only its date is checked here.
    QList<StageMoveSave::Target> moving;
    if (!isEdit())
        moving.append({args.target, targetName()});
    if (const std::optional<QString> refused =
            StageMoveSave::refusal(date, Texts::afterLimit, moving, hasDocument() && !isEdit())) {
        showMessage(*refused);
        co_return;
    }
    // No question is asked here, because DocumentHeaderUpdate asks its own once the edit is
    // prepared.
    if (isEdit()) {
        // Named, not temporaries: GCC 12 frees temporaries of a co_await expression twice.
        auto edit = [self] { return self->saveEdit(); };
        QCoro::Task<bool> running = saving.run(std::move(edit));
        co_await std::move(running);
        co_return;
    }
    // Held weakly so that an open question does not keep a closed screen's controller alive; a yes
    // then does nothing.
    std::weak_ptr<InventoryStatesController> weak = weak_from_this();
    nav::Navigator::instance().prompts().confirm(
        QStringLiteral("Inventory States"),
        QStringLiteral("Do you want to update these stock to ") + targetName() + QStringLiteral("?"), [weak](bool yes) {
            if (const auto controller = weak.lock(); controller && yes)
                (void)controller->onSave();
        });
}

// The prompt's callback does not wait for this, so the shared pointer inside the lambda keeps the
// controller alive until the write has ended.
QCoro::Task<void> InventoryStatesController::onSave()
{
    // Named, not temporaries: GCC 12 frees temporaries of a co_await expression twice.
    auto write = [self = shared_from_this()] { return self->writeConfirmed(); };
    QCoro::Task<bool> running = saving.run(std::move(write));
    co_await std::move(running);
}

// Prepares the status rows, writes them, and only then closes the screen, starts the push and
// clears the kept entry. Each earlier exit leaves the list and the entry untouched.
QCoro::Task<void> InventoryStatesController::writeConfirmed()
{
    auto self = shared_from_this();
    // Named, not temporaries: GCC 12 frees temporaries of a co_await expression twice.
    StockUpdateData move{rows.values(), note.trimmed(), date.value()};
    QCoro::Task<std::optional<StockUpdateResponse>> preparing =
        StageMoveSave::prepare(std::move(move), mayWriteStatuses);
    std::optional<StockUpdateResponse> prepared = co_await std::move(preparing);
    if (!prepared)
        co_return;
    // Stays false when the write throws, so an exception and a false result end in the same
    // message.
    bool written = false;
    try {
        written = co_await writeMove(std::move(*prepared));
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "write stage move:" << error.what();
    }
    // Nothing was written: the screen, its rows and the unsaved entry stay for another try.
    if (!written) {
        showMessage(Texts::saveFailed);
        co_return;
    }
    closeScreen();
    startInventoryPush();
    // After a stored dispatch the kept entry has to go, or the next opening would offer back
    // pieces that have already moved.
    rx::runLogged(PreferenceDB::instance().putString(Preferences::unsavedDispatchBatch, cleared),
                  rx::LogError{lcInventory, "unsaved dispatch:"});
    showMessage(Texts::saved);
}

QCoro::Task<bool> InventoryStatesController::writeMove(StockUpdateResponse prepared)
{
    // A move without a document stores its status rows alone and reports failure only by throwing;
    // a dispatch or return stores document and rows together and can also report false.
    if (!hasDocument()) {
        co_await InventoryStatusDB().addInventoryStatus(prepared.statuses);
        co_return true;
    }
    // Builds the nesting that loadEditDoc() reads back. A status row S that moved pieces 3 and 5
    // is filed under its batch's inventoryId as S with 3 and 5; a row missing from batchSeqMap
    // gets an empty list.
    DocDetails details;
    for (const inventory_status_info& status : prepared.statuses) {
        DocDetailsInventoryStatus entry;
        entry.add(status.id, prepared.batchSeqMap ? prepared.batchSeqMap->value(status.id) : QList<int>());
        details.add(status.inventoryId, entry);
    }
    inventory_doc_info document;
    document.id = Utils::generateRandomString();
    document.inventoryDate = date.value();
    document.type = enumIndex(isReturnFromDispatch ? DocTypes::returnDoc : DocTypes::outward);
    document.dcNo = docNo;
    document.invoiceNo = invoiceNo;
    document.poNo = poNo;
    document.details = details.toJson();
    // Without a vehicle number extras stays unset, which loadEditDoc() accepts by leaving the
    // field as it is.
    if (!vehicleNo.isEmpty())
        document.extras = DocExtras{vehicleNo}.toJson();
    document.action = enumIndex(ActionTypes::create);
    if (client)
        document.clientId = client->id;
    // The number becomes the last document number in the document's own transaction.
    QCoro::Task<bool> writing = InventoryDB::instance().addDispatchOrReturnEntry(document, prepared.statuses, docNo);
    co_return co_await std::move(writing);
}

// Gathers the header fields only, so the document's pieces stay as they are. It needs args.docId,
// which holds because save() comes here only when isEdit() is true.
QCoro::Task<void> InventoryStatesController::saveEdit()
{
    auto self = shared_from_this();
    DocumentData data;
    data.date = date.value();
    data.type = isReturnFromDispatch ? DocTypes::returnDoc : DocTypes::outward;
    data.dcNo = docNo;
    data.invoiceNo = invoiceNo;
    data.poNo = poNo;
    data.note = note;
    if (client)
        data.clientId = client->id;
    data.vehicleNo = vehicleNo;
    // The controller is passed weakly because the question is answered after this coroutine has
    // ended, when the screen may be gone.
    QCoro::Task<void> update =
        DocumentHeaderUpdate::runFor(weak_from_this(), *args.docId, data, Texts::saveFailed, Texts::updated);
    co_await std::move(update);
}
