#pragma once

#include "app/database/queries/joined_rows.h"
#include "app/modules/inventory/controllers/code_queue.h"
#include "app/modules/inventory/controllers/inventory_states_controller.h"
#include "app/modules/inventory/controllers/move_date.h"
#include "app/modules/inventory/controllers/stage_move_hooks.h"
#include "app/utils/inventory_records/stock_update_records.h"
#include "app/domain/inventory_stage_manager.h"
#include "platform/state/controller.h"
#include "platform/state/observable.h"

#include "platform/state/one_run.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// What the batch update screen opens with.
struct BatchUpdateArgs {
    StageType type = StageType::sales;
    std::optional<QString> batchNo; // a batch to list at once
    BatchPieceList batchSeqList; // pieces to list at once
    std::optional<Stages> fromStage; // only pieces now at this stage; targets reachable from it
};

// The state and work of the batch update screen: pieces listed one by one or a batch at a time,
// each given a new stage of its own (or all at once), moved together without a document.
class BatchUpdateController : public rx::Controller,
                              public StageMoveHooks,
                              public std::enable_shared_from_this<BatchUpdateController> {
public:
    enum PieceSelectMode { one = 1, all = 2 };

    explicit BatchUpdateController(BatchUpdateArgs args);

    const BatchUpdateArgs args;

    rx::RxList<StockActionRowData> rows;
    rx::RxList<StageEntry> targetOptions;
    // "All" from the opening, so a choice made while the departments load stays.
    rx::Rx<int> pieceSelectMode{all};
    MoveDate date;
    QString note;
    // The stage last chosen in "Move all to"; none when cleared.
    rx::Rx<std::optional<Stages>> moveAllStage;
    // The looked-up codes; busy while one is being looked up.
    CodeQueue codes;

    // The scanner line shows unless the screen was opened for one batch at one stage.
    bool showsScanner() const { return !args.fromStage || !args.batchNo; }
    bool showsMoveAll() const { return args.fromStage.has_value(); }

    // After a lookup: the scanner field is emptied, and takes the focus back when `focus`.
    std::function<void(bool focus)> scannerDone = [](bool) {};

    QCoro::Task<void> start();
    // A committed code.
    void addCode(const QString& code) { codes.push(code); }
    void removeRow(qsizetype index);
    QCoro::Task<void> onStageSelected(qsizetype index, Stages stage);
    QCoro::Task<void> updateAllStages(Stages stage);
    // Whether the row's "New Status" may offer the stage.
    bool canChoose(const StockActionRowData& row, Stages stage) const;
    // "Update": checks and writes the moves, once at a time (a press while it writes is refused).
    QCoro::Task<void> onUpdate();
    rx::OneRun updating;

    void typedDate(const QString& text) { (void)date.setText(text); }
    void pickedDay(const QDate& day) { date.pickDay(day); }
    void pickedTime(int hour, int minute) { date.setTime(hour, minute); }
    std::optional<QString> dateProblem() const;

private:
    QCoro::Task<void> update();
    QCoro::Task<void> populateToStages();
    QCoro::Task<void> populateBatchItems();
    QCoro::Task<void> showQtyHint(QString code);
    QCoro::Task<void> lookUp(QString code);
    QCoro::Task<StockActionRowData> rowFor(const InventoryWithProductAndStatus& found, const QString& code, int piece,
                                           Stages current, bool oneMode);
    void setTarget(qsizetype index, Stages stage, std::optional<QList<BillOfMaterialItemForUI>> lines, bool keepLines);
    QString nameOf(Stages stage) const;
    void showMessage(const QString& message) const;

    QList<StageEntry> m_sale;
    QList<StageEntry> m_purchase;
};
