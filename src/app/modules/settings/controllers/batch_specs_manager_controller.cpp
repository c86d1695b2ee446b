/*
 * Holds the automatic specification switches and the default schemas in observables, and writes
 * changes to them back to storage. load() fills both and then joins the database listeners, after
 * which onDBUpdate() patches the schema list. An added or edited schema goes from the dialog's
 * result through rowOf() into the list, then through store() to the database and the sync service.
 * The controller may be destroyed while a coroutine waits, so coroutines that touch members after
 * a wait first test a weak copy of m_alive.
 */
#include "batch_specs_manager_controller.h"

#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/batch_specificationschema_db.h"
#include "app/database/row_events.h"
#include "app/modules/settings/controllers/settings_access.h"
#include "app/domain/log_categories.h"

#include <QDebug>

// The right to write is read once, here; a change of rights shows only in a controller made
// afterwards.
BatchSpecsManagerController::BatchSpecsManagerController() : canWrite(SettingsAccess::canChangeCompanySettings())
{
}

BatchSpecsManagerController::~BatchSpecsManagerController()
{
    *m_alive = false;
    // m_listening becomes true at the end of load(), so a controller closed before that has no
    // registration to remove.
    if (m_listening)
        InventoryAppDatabase::instance().removeListener(this);
}

QCoro::Task<void> BatchSpecsManagerController::load()
{
    const std::weak_ptr<bool> alive = m_alive;
    const AutoBatchSpecs specs = co_await AutoBatchSpecs::getAutoBatchSpecsFromPref();
    QList<batch_specification_schema_info> rows =
        co_await BatchSpecificationschemaDB::instance().getDefualtBatchSpecificationSchema();
    // Both reads finish before any member is touched. If the controller went away meanwhile, this
    // leaves without registering a destroyed listener; if a read throws, the observables keep
    // their former values.
    if (alive.expired())
        co_return;
    autoSpecs.set(specs);
    schemas.assign(std::move(rows));
    InventoryAppDatabase::instance().addListener(this);
    m_listening = true;
}

QList<batch_specification_schema_info> BatchSpecsManagerController::shownSchemas() const
{
    QList<batch_specification_schema_info> shown;
    for (const batch_specification_schema_info& row : schemas.values())
        if (row.productType == enumIndex(selectedType()))
            shown.append(row);
    return shown;
}

// `field` is a pointer to member, so one method serves all the switches: it copies the current
// set, changes the one named and publishes the copy at once.
void BatchSpecsManagerController::setSwitch(bool AutoBatchSpecs::*field, bool on)
{
    if (!canWrite)
        return;
    AutoBatchSpecs specs = autoSpecs();
    specs.*field = on;
    autoSpecs.set(specs);
    // The set is passed as a parameter because a coroutine keeps its own copy of parameters, while
    // this function returns before the write is done. The task uses no member, so it can outlast
    // the controller. A failed write is logged and the switch stays as shown.
    [](AutoBatchSpecs written) -> QCoro::Task<void> {
        try {
            co_await AutoBatchSpecs::saveAutoBatchSpecsPref(written);
        } catch (const std::exception& error) {
            qCWarning(lcSettings).noquote() << "autoBatchSpecs cannot be written:" << error.what();
        }
    }(specs);
}

// Turns the dialog's result into a table row: the options become JSON text, and the action and
// product type are stored as enum indexes, the form shownSchemas() compares with.
batch_specification_schema_info BatchSpecsManagerController::rowOf(const BatchSpecsPrefWithProductType& result,
                                                                   ActionTypes action)
{
    return batch_specification_schema_info{result.schema.id,
                                           result.schema.name,
                                           BatchSpecsForm::optionsToJson(result.schema.options),
                                           result.schema.type,
                                           enumIndex(action),
                                           enumIndex(result.productType),
                                           true};
}

QCoro::Task<void> BatchSpecsManagerController::store(batch_specification_schema_info row)
{
    // The sync starts after the row is stored; if the upsert throws, no sync is requested and the
    // exception reaches the awaiting caller.
    co_await BatchSpecificationschemaDB::instance().upsertBatchSpecificationSchema(row);
    SyncService::instance().syncBatchSpecSchema();
}

QCoro::Task<void> BatchSpecsManagerController::addSchema(BatchSpecsPrefWithProductType result)
{
    if (!canWrite)
        co_return;
    const batch_specification_schema_info row = rowOf(result, ActionTypes::create);
    // Listed before the write, so the new schema appears without waiting for the database. No
    // member is read after this.
    schemas.append(row);
    // A named task: GCC 12 destroys the copy of `row` made for an awaited call's argument twice.
    QCoro::Task<void> storing = store(row);
    co_await std::move(storing);
}

QCoro::Task<void> BatchSpecsManagerController::editSchema(BatchSpecsPrefWithProductType result)
{
    if (!canWrite)
        co_return;
    const std::weak_ptr<bool> alive = m_alive;
    const std::optional<batch_specification_schema_info> stored =
        co_await BatchSpecificationschemaDB::instance().getBatchSpecificationSchema(result.schema.id);
    // A row still marked create has to stay create, otherwise the server would be told to update
    // something it never received. Editing a new schema twice before a sync thus leaves create,
    // while a row marked update stays update. No stored row also counts as create.
    const bool uploaded = stored && stored->action != enumIndex(ActionTypes::create);
    const batch_specification_schema_info row = rowOf(result, uploaded ? ActionTypes::update : ActionTypes::create);
    if (!alive.expired())
        applyRowEvent(schemas, row.id, ListenerEvents::upsert, row, false);
    // A named task: GCC 12 destroys the copy of `row` made for an awaited call's argument twice.
    QCoro::Task<void> storing = store(row);
    co_await std::move(storing);
}

QCoro::Task<bool> BatchSpecsManagerController::isUsed(QString id)
{
    const bool used = co_await BatchSpecificationschemaDB::instance().isSchemaUsed(id);
    co_return used;
}

// Checks the right, then use, and only then changes anything; an empty optional means the schema
// was deleted. `id` is taken by value so that it survives the waits.
QCoro::Task<std::optional<QString>> BatchSpecsManagerController::deleteSchema(QString id)
{
    if (!canWrite)
        co_return SettingsAccess::refusal;
    const std::weak_ptr<bool> alive = m_alive;
    const bool used = co_await isUsed(id);
    if (used)
        co_return schemaInUse;
    // Just the list update depends on the controller being alive: the deletion itself goes on even
    // if the manager was closed during the check.
    if (!alive.expired())
        applyRowEvent(schemas, id, ListenerEvents::delete_, {});
    co_await BatchSpecificationschemaDB::instance().markBatchSpecificationSchemaDeleted(id);
    SyncService::instance().syncBatchSpecSchema();
    co_return std::nullopt;
}

void BatchSpecsManagerController::onDBUpdate(ListenerTables table, const QString& id, ListenerEvents event,
                                             const std::any& object)
{
    if (table == ListenerTables::batch_specification_schema_info)
        applyRowEvent(schemas, id, event, object);
}
