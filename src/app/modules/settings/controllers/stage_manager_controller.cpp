/*
 * Edits both department lists as copies between load and save. load keeps what it read as the
 * opened lists and fills the editable ones, which the add, remove and move methods change in
 * memory. save merges the opened, edited and currently stored lists, checks the results and stores
 * both in one call. A preference write heard in between refreshes the indicators and leaves the
 * edited lists alone. The coroutines hold a weak reference to m_alive, which expires with the
 * controller.
 */
#include "stage_manager_controller.h"

#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "app/domain/log_categories.h"
#include "app/database/models/preference_db.h"
#include "app/domain/department_lists.h"
#include "app/modules/settings/controllers/settings_access.h"

#include <QDebug>
#include <QStringList>

#include <stdexcept>

StageManagerController::StageManagerController() : canWrite(SettingsAccess::canChangeCompanySettings())
{
}

StageManagerController::~StageManagerController()
{
    *m_alive = false;
    // A load that failed has already left the listeners and cleared the flag, so the controller
    // does not leave twice.
    if (m_listening)
        InventoryAppDatabase::instance().removeListener(this);
}

QCoro::Task<void> StageManagerController::load()
{
    // Joining comes before the reads, so a write that lands while they wait still refreshes the
    // indicators.
    InventoryAppDatabase::instance().addListener(this);
    m_listening = true;
    const std::weak_ptr<bool> alive = m_alive;
    try {
        const std::optional<QString> storedSale = co_await PreferenceDB::instance().getString(Preferences::saleStages);
        const std::optional<QString> storedPurchase =
            co_await PreferenceDB::instance().getString(Preferences::purchaseStages);
        // The two reads above touch no member, so one check after both is enough before members
        // are used.
        if (alive.expired())
            co_return;
        QStringList unreadableLists;
        // Turns an unreadable list into an empty one and notes its name, so that one broken list
        // does not keep the other from opening. Other kinds of exception go on to the outer catch
        // and fail the load.
        const auto readable = [&](const std::optional<QString>& stored, const QString& family) {
            try {
                return InventoryStages::stageEntriesFromJson(stored);
            } catch (const std::invalid_argument& error) {
                qCWarning(lcSettings).noquote()
                    << "The stored" << family << "departments cannot be read:" << error.what();
                unreadableLists.append(family);
                return QList<StageEntry>();
            }
        };
        const QList<StageEntry> sale = readable(storedSale, QStringLiteral("sale"));
        const QList<StageEntry> purchase = readable(storedPurchase, QStringLiteral("purchase"));
        if (!unreadableLists.isEmpty())
            unreadable =
                QStringLiteral("The stored %1 departments cannot be read. Add them again and save to replace them.")
                    .arg(unreadableLists.join(QStringLiteral(" and ")));
        // The state before editing, which save hands to the merge beside the edited lists.
        m_openedSale = sale;
        m_openedPurchase = purchase;
        saleList.assign(sale);
        purchaseList.assign(purchase);
        co_await readIndicators(true, true);
    } catch (...) {
        // If the controller is gone, its destructor has already left the listeners and its members
        // must not be touched.
        if (!alive.expired()) {
            InventoryAppDatabase::instance().removeListener(this);
            m_listening = false;
        }
        throw;
    }
}

QCoro::Task<void> StageManagerController::readIndicators(bool sale, bool purchase)
{
    const std::weak_ptr<bool> alive = m_alive;
    // One query serves both lists. If saleStages is among the waiting rows and purchaseStages is
    // not, the indicators become 2 and 0.
    const QList<preference_info> waiting = co_await PreferenceDB::instance().getUnsyncedPreferences();
    if (alive.expired())
        co_return;
    const auto waits = [&](Preferences key) {
        return std::any_of(waiting.begin(), waiting.end(),
                           [&](const preference_info& row) { return row.key == enumName(key); });
    };
    if (sale)
        saleIndicator.set(waits(Preferences::saleStages) ? 2 : 0);
    if (purchase)
        purchaseIndicator.set(waits(Preferences::purchaseStages) ? 2 : 0);
}

void StageManagerController::onDBUpdate(ListenerTables table, const QString& id, ListenerEvents, const std::any& object)
{
    if (table != ListenerTables::preference_info || !object.has_value())
        return;
    const bool sale = id == enumName(Preferences::saleStages);
    const bool purchase = id == enumName(Preferences::purchaseStages);
    // The task is not awaited here: it runs on by itself, and its own check of m_alive ends it if
    // the controller closes meanwhile.
    if (sale || purchase)
        readIndicators(sale, purchase);
}

std::optional<QString> StageManagerController::chooseStage(Stages stage)
{
    // Looks for the stage alone, whatever its department name. A refusal leaves the earlier choice
    // as it was.
    if (InventoryStages::hasStage(selectedList().values(), stage))
        return stageExists;
    chosenStage.set(stage);
    return std::nullopt;
}

std::optional<QString> StageManagerController::addDepartment()
{
    // The stage is checked before the name, so with both missing the user is first asked for the
    // stage. A refusal keeps the input for another try.
    if (!chosenStage())
        return selectStage;
    const QString name = stageName.text();
    if (name.isEmpty())
        return enterStageName;
    const StageEntry entry = StageEntry::of(*chosenStage(), name);
    rx::RxList<StageEntry>& list = listOf(selectedType());
    if (list.values().contains(entry))
        return stageExists;
    // The indicator shows 2 from here on although nothing is stored yet; the next write to this
    // list's preference reads it afresh.
    list.append(entry);
    (selectedType() == StageType::sales ? saleIndicator : purchaseIndicator).set(2);
    clearAddInput();
    return std::nullopt;
}

void StageManagerController::clearAddInput()
{
    stageName.text.set(QString());
    chosenStage.set(std::nullopt);
}

void StageManagerController::removeAt(int index)
{
    rx::RxList<StageEntry>& list = listOf(selectedType());
    if (index < 0 || index >= list.size())
        return;
    QList<StageEntry> entries = list.values();
    entries.removeAt(index);
    list.assign(entries);
}

void StageManagerController::move(int from, int drop)
{
    rx::RxList<StageEntry>& list = listOf(selectedType());
    // The drop position may equal the size, which means behind the last entry; the start position
    // may not.
    if (from < 0 || from >= list.size() || drop < 0 || drop > list.size())
        return;
    QList<StageEntry> entries = list.values();
    const StageEntry moved = entries.takeAt(from);
    // Taking the entry out moves those behind it down by one, so a drop further down is lowered by
    // one. In A, B, C, moving from 0 to drop 2 leaves B, C and inserts at 1, giving B, A, C;
    // moving from 2 to drop 0 inserts at 0, giving C, A, B.
    entries.insert(from < drop ? drop - 1 : drop, moved);
    list.assign(entries);
}

namespace {

// The stored list as it stands, or `opened` when it cannot be read: the edited list then wins.
QList<StageEntry> storedOr(const std::optional<QString>& stored, const QList<StageEntry>& opened)
{
    try {
        return InventoryStages::stageEntriesFromJson(stored);
    } catch (const std::invalid_argument&) {
        return opened;
    }
}

} // namespace

QCoro::Task<std::optional<QString>> StageManagerController::save()
{
    if (!canWrite)
        co_return SettingsAccess::refusal;
    const std::weak_ptr<bool> alive = m_alive;
    // The merge meets what the server holds (a colleague's save not yet pulled), not only this
    // device's copy; offline it meets the copy.
    replacedOnServer.reset();
    // Stays empty when the refresh fails, so an offline save reports no replaced list.
    QList<Preferences> unreadableThere;
    try {
        QCoro::Task<QList<Preferences>> refreshing =
            SyncService::instance().refreshPreferences({Preferences::saleStages, Preferences::purchaseStages});
        unreadableThere = co_await std::move(refreshing);
    } catch (const std::exception& error) {
        qCWarning(lcSettings).noquote() << "departments: the server's lists could not be read:" << error.what();
    }
    // The server's answer can take a while, and the dialog may have closed by then; the edited
    // lists are gone with the controller.
    if (alive.expired())
        co_return QStringLiteral("The department manager was closed");
    // Read after the refresh, not before it, so that the merge sees what the refresh brought in.
    const std::optional<QString> storedSale = co_await PreferenceDB::instance().getString(Preferences::saleStages);
    const std::optional<QString> storedPurchase =
        co_await PreferenceDB::instance().getString(Preferences::purchaseStages);
    if (alive.expired())
        co_return QStringLiteral("The department manager was closed");
    // An unreadable stored list is replaced by the opened one, so the merge sees no change made
    // elsewhere.
    const QList<StageEntry> sale =
        DepartmentLists::merge(m_openedSale, saleList.values(), storedOr(storedSale, m_openedSale));
    const QList<StageEntry> purchase =
        DepartmentLists::merge(m_openedPurchase, purchaseList.values(), storedOr(storedPurchase, m_openedPurchase));
    // The merged lists are checked, not the edited ones, because the merge can bring in a stage
    // from elsewhere that clashes with one added here. A problem in either list returns before
    // anything is written.
    for (const auto& [list, type] : {std::pair{&sale, StageType::sales}, std::pair{&purchase, StageType::purchase}}) {
        if (const std::optional<QString> problem = InventoryStages::companyListProblem(*list, type))
            co_return *problem + QStringLiteral(": remove it and save again");
    }
    // Both lists or neither: a failure between the two would leave the lists of two saves.
    QList<std::pair<Preferences, QString>> lists;
    lists.append({Preferences::purchaseStages, DepartmentLists::toJson(purchase)});
    lists.append({Preferences::saleStages, DepartmentLists::toJson(sale)});
    QCoro::Task<void> storing = PreferenceDB::instance().putSharedStrings(std::move(lists));
    // A failed write throws out of save, so the notice about replaced server lists is made only
    // after the lists are stored.
    co_await std::move(storing);
    // A list on the server that cannot be read was left out of the merge: the one saved here
    // replaces it there.
    QStringList families;
    if (unreadableThere.contains(Preferences::saleStages))
        families << QStringLiteral("sale");
    if (unreadableThere.contains(Preferences::purchaseStages))
        families << QStringLiteral("purchase");
    if (!families.isEmpty())
        replacedOnServer =
            QStringLiteral("The %1 departments on the server could not be read and were replaced by the ones saved")
                .arg(families.join(QStringLiteral(" and ")));
    co_return std::nullopt;
}
