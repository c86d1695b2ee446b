#pragma once

#include "app/database/on_db_listener.h"
#include "app/domain/inventory_stage_manager.h"
#include "platform/state/form_field.h"
#include "platform/state/observable.h"

#include <QCoroTask>

#include <optional>

// The department manager's state for one opening: the company's sale and purchase departments
// as edited, their sync signs and the add dialog's input. Nothing is stored until save().
class StageManagerController : public OnDBListener {
public:
    StageManagerController();
    ~StageManagerController() override;

    // Read by the add dialog and the lists.
    static inline const QString stageExists = QStringLiteral("Stage already exist");
    static inline const QString selectStage = QStringLiteral("Select stage");
    static inline const QString enterStageName = QStringLiteral("Enter stage name");
    static inline const QString stagesSaved = QStringLiteral("Stages saved");

    rx::RxList<StageEntry> saleList;
    rx::RxList<StageEntry> purchaseList;
    rx::Rx<StageType> selectedType{StageType::sales};
    // ActionTypes indices: 1 before the first read, 2 while the list waits for upload, 0 once not.
    rx::Rx<int> saleIndicator{1};
    rx::Rx<int> purchaseIndicator{1};
    // The add dialog's input, kept when it is closed by a click outside.
    rx::FormField stageName;
    rx::Rx<std::optional<Stages>> chosenStage;
    const bool canWrite;

    // Joins the database's listeners, then reads both lists and the sync signs. A stored list
    // that cannot be read opens empty and is named in `unreadable`, so that saving replaces it;
    // a failing store fails the load (and the listener leaves again).
    QCoro::Task<void> load();
    // "The sale departments cannot be read ..." after a load that met such a list; none else.
    std::optional<QString> unreadable;

    rx::RxList<StageEntry>& listOf(StageType type) { return type == StageType::sales ? saleList : purchaseList; }
    const rx::RxList<StageEntry>& selectedList() const
    {
        return selectedType() == StageType::sales ? saleList : purchaseList;
    }

    // The add dialog's drop-down: refused with stageExists when the selected list has the stage.
    std::optional<QString> chooseStage(Stages stage);
    // The add dialog's "Add": a message when refused, none when appended.
    std::optional<QString> addDepartment();
    void clearAddInput();
    void removeAt(int index);
    // A drag from `from` to the drop position `drop` (0..size, as the list reports it).
    void move(int from, int drop);

    // Writes purchaseStages, then saleStages, each merged with what is stored now (a stored list
    // that cannot be read counts as the one opened). Gives why nothing was written: the settings
    // right is missing, or a list holds a stage twice or one of the other family. None when
    // both were written; a failed write throws.
    QCoro::Task<std::optional<QString>> save();
    // After a save that replaced a server's list that could not be read, what to tell of it.
    std::optional<QString> replacedOnServer;

    QList<ListenerTables> listenTables() const override { return {ListenerTables::preference_info}; }
    void onDBUpdate(ListenerTables table, const QString& id, ListenerEvents event, const std::any& object) override;

private:
    QCoro::Task<void> readIndicators(bool sale, bool purchase);

    QList<StageEntry> m_openedSale;
    QList<StageEntry> m_openedPurchase;
    bool m_listening = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
