#pragma once

#include "app/database/models/dispatch_pref.h"
#include "app/database/schema/client_info.h"
#include "app/modules/inventory/controllers/code_queue.h"
#include "app/modules/inventory/controllers/move_date.h"
#include "app/modules/inventory/controllers/stage_move_hooks.h"
#include "app/utils/inventory_records/stock_update_records.h"
#include "app/domain/inventory_stage_manager.h"
#include "platform/state/controller.h"
#include "platform/state/observable.h"
#include "platform/state/one_run.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Per batch number, piece numbers, in the order given.
using BatchPieceList = QList<std::pair<QString, QList<int>>>;

// What the stage-move screen opens with.
struct StageMoveArgs {
    StageType type = StageType::sales;
    Stages target = Stages::none;
    QList<Stages> fromStages; // empty: from any stage
    BatchPieceList batchSeqList; // pieces to list at once
    std::optional<QString> docId; // the dispatch or return document whose header is edited
};

// The state and work of the stage-move screen: piece codes scanned one by one into a list, moved
// together to one target stage; the Dispatch and Return variants write a document with them, and
// the same screen edits such a document's header. A Dispatch entry not saved yet is kept in the
// preference unsavedDispatchBatch and offered back. It shows nothing itself: messages and
// questions go through the navigator's prompts, the rest through its hooks.
class InventoryStatesController : public rx::Controller,
                                  public StageMoveHooks,
                                  public std::enable_shared_from_this<InventoryStatesController> {
public:
    explicit InventoryStatesController(StageMoveArgs args);

    const StageMoveArgs args;
    const bool isReturnFromDispatch;

    rx::RxList<StockActionRowData> rows;
    rx::Rx<QString> targetName;
    MoveDate date;
    // Moves whenever the header fields are filled in from outside the form.
    rx::Rx<int> headerRevision{0};
    QString note;
    QString docNo;
    QString poNo;
    QString invoiceNo;
    QString vehicleNo;
    rx::Rx<QString> clientName;
    std::optional<client_info> client;
    // The committed codes; busy while some wait or are being looked up.
    CodeQueue codes;

    bool isDispatch() const { return args.target == Stages::saleDispatch; }
    bool isEdit() const { return args.docId.has_value(); }
    // Dispatch and Return carry a customer and document numbers.
    bool hasDocument() const { return isDispatch() || isReturnFromDispatch; }
    // Only a new Dispatch entry is kept while unsaved.
    bool keepsUnsavedEntry() const { return isDispatch() && !isEdit(); }

    // After each handled code: the scanner field is emptied and takes the focus back.
    std::function<void()> scannerDone = [] {};

    // The checks and loads of creation, none of them awaited by the screen.
    QCoro::Task<void> start();

    // A committed code. Codes are handled one after another in the order they arrive.
    void addCode(const QString& code);
    void removeRow(qsizetype index);

    // The customer picker's choice.
    void setClient(const client_info& picked);
    void typedDate(const QString& text);
    void pickedDay(const QDate& day);
    void pickedTime(int hour, int minute);
    std::optional<QString> dateProblem() const;

    // "Save": checks, asks, writes. Resolves once the answer has been acted on.
    QCoro::Task<void> save();
    // The write of a new move after "Yes".
    QCoro::Task<void> onSave();
    // The write of a move or of a header edit: one at a time, a "Save" while it runs is refused.
    rx::OneRun saving;

    void saveCurrentDispatchBatchStatus();

    static inline const QString restoreTitle = QStringLiteral("Restore entries");

    void showMessage(const QString& message) const;

private:
    QCoro::Task<bool> checkTarget();
    QCoro::Task<void> writeConfirmed();
    QCoro::Task<void> loadValues();
    void loadBatchSeqs();
    QCoro::Task<void> loadEditDoc();
    QCoro::Task<void> loadOldDispatchBatch();
    QCoro::Task<void> restore(DispatchPref entry);
    QCoro::Task<void> handleCode(QString code);
    // The scanner routine for one code: true when the entry should be written afterwards.
    QCoro::Task<bool> addBatchToList(QString code);
    QCoro::Task<void> saveEdit();
    QCoro::Task<bool> writeMove(StockUpdateResponse prepared);
};
