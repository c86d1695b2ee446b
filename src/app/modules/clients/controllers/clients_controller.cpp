/*
 * Holds the clients of one register and keeps them in step with the database. onReady() registers
 * for row events and starts the load, onDBUpdate() applies later client events to the same list,
 * and shownClients() works out the visible rows from it at each call. Deleting and pushing are
 * static and use no controller state, so they can finish after the register has closed.
 */
#include "clients_controller.h"

#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "app/database/row_events.h"
#include "app/database/models/client_db.h"
#include "app/database/models/inventory_doc_db.h"
#include "app/modules/clients/controllers/client_texts.h"
#include "app/connection/user_access.h"
#include "app/widgets/get_views.h"
#include "app/domain/log_categories.h"

#include <QDebug>

namespace {

bool allowed(AccessLevel level)
{
    return PermissionsManager::checkModuleAccess(level, ModuleKey::client);
}

// `term` must already be in lower case, since only the value is lowered here. A missing value
// never matches.
bool containsTerm(const std::optional<QString>& value, const QString& term)
{
    return value && value->toLower().contains(term);
}

// Free of any screen: the message goes to the window's message row.
QCoro::Task<void> deleteAndTell(QString clientId)
{
    // onClientDelete() does not await this task, so a failure has to be dealt with here and ends
    // in the log.
    try {
        if (co_await ClientsController::deleteClient(clientId) == ClientsController::DeleteOutcome::hasTransactions)
            GetViews::showSnackBar(ClientTexts::hasTransactions);
    } catch (const std::exception& error) {
        qCWarning(lcClients).noquote() << "The client was not deleted:" << error.what();
    }
}

} // namespace

ClientsController::~ClientsController()
{
    stopListening();
}

void ClientsController::onReady()
{
    // The listener is added before the read starts, so there is no gap after the read in which a
    // change goes unreported.
    InventoryAppDatabase::instance().addListener(this);
    m_listening = true;
    loadClient();
}

void ClientsController::onClose()
{
    stopListening();
}

// Both onClose() and the destructor come here. The flag makes the second call do nothing, and it
// also covers a controller destroyed before it was ever ready.
void ClientsController::stopListening()
{
    if (!m_listening)
        return;
    m_listening = false;
    InventoryAppDatabase::instance().removeListener(this);
}

QCoro::Task<void> ClientsController::loadClient()
{
    isLoading.set(true);
    return m_load.run(
        ClientDB::instance().getClients(),
        [this](QList<client_info> loaded) {
            clients.assign(std::move(loaded));
            isLoading.set(false);
        },
        rx::LogError{lcClients, "The clients cannot be read:"});
}

QList<client_info> ClientsController::filteredClients(const QList<client_info>& list, const QString& term)
{
    if (term.isEmpty())
        return list;
    // The term is lowered once, before the loop: "AN" becomes "an" and finds "Joanna".
    const QString wanted = term.toLower();
    QList<client_info> kept;
    for (const client_info& client : list) {
        if (client.name.toLower().contains(wanted) || containsTerm(client.phone, wanted)
            || containsTerm(client.email, wanted))
            kept.append(client);
    }
    return kept;
}

QList<client_info> ClientsController::shownClients() const
{
    QList<client_info> shown = filteredClients(clients.values(), searchTerm());
    // The type is read once into the capture and compared as an int, the form in which a row holds
    // it.
    shown.removeIf([type = int(clientType())](const client_info& client) { return client.type != type; });
    return shown;
}

void ClientsController::onDBUpdate(ListenerTables table, const QString& id, ListenerEvents event,
                                   const std::any& object)
{
    if (table == ListenerTables::client_info)
        applyRowEvent(clients, id, event, object);
}

void ClientsController::onClientDelete(const QString& clientId)
{
    const QString kind = ClientTexts::typeName(clientType());
    // The answer arrives through a callback that captures only the id, so it does not need the
    // controller to be alive.
    GetViews::confirmationDialog(QStringLiteral("Delete ") + kind,
                                 QStringLiteral("Are you sure you want to delete this ") + kind + QLatin1Char('?'),
                                 [clientId](bool yes) {
                                     if (yes)
                                         deleteAndTell(clientId);
                                 });
}

QCoro::Task<ClientsController::DeleteOutcome> ClientsController::deleteClient(QString clientId)
{
    // The documents are looked up before anything is written; a single one is enough to leave the
    // client untouched.
    const QList<inventory_doc_info> documents =
        co_await InventroyDocDB::instance().getInventoryDocsByClientId(clientId);
    if (!documents.isEmpty())
        co_return DeleteOutcome::hasTransactions;
    // The mark is awaited before the push starts, so the push finds the client already marked.
    co_await ClientDB::instance().markClientAsDeleted(clientId);
    pushClients();
    co_return DeleteOutcome::deleted;
}

bool ClientsController::canCreate()
{
    return allowed(AccessLevel::create);
}
bool ClientsController::canRead()
{
    return allowed(AccessLevel::read);
}
bool ClientsController::canUpdate()
{
    return allowed(AccessLevel::update);
}
bool ClientsController::canDelete()
{
    return allowed(AccessLevel::delete_);
}

void ClientsController::pushClients()
{
    // Not awaited; a row whose upload fails keeps its state for the next push.
    [](SyncService& sync) -> QCoro::Task<void> {
        // The service comes in as a parameter and not as a capture: the closure is gone at the end
        // of the statement, while parameters are kept in the coroutine's frame.
        try {
            co_await sync.syncClients();
        } catch (const std::exception& error) {
            qCInfo(lcSync).noquote() << "The clients were not pushed:" << error.what();
        }
    }(SyncService::instance());
}
