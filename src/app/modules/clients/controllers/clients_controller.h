#pragma once

#include "app/database/on_db_listener.h"
#include "app/database/schema/client_info.h"
#include "app/domain/constants.h"
#include "platform/state/bound_task.h"
#include "platform/state/controller.h"
#include "platform/state/observable.h"

#include <QCoroTask>

#include <memory>

// One clients register: every live client of both types, followed through the data store's
// notifications (also while a sync runs, so arrivals and sync signs show at once). The type and
// the search only filter what is loaded.
class ClientsController : public rx::Controller,
                          public OnDBListener,
                          public std::enable_shared_from_this<ClientsController> {
public:
    // What a delete came to.
    enum class DeleteOutcome { deleted, hasTransactions };

    explicit ClientsController(ClientType type) : clientType(type) {}
    ~ClientsController() override;

    rx::Rx<ClientType> clientType;
    rx::RxList<client_info> clients;
    rx::Rx<QString> searchTerm;
    rx::Rx<bool> isLoading{false};

    QCoro::Task<void> loadClient();
    // An empty term passes all; else the name, the phone or the e-mail contains it, case ignored.
    static QList<client_info> filteredClients(const QList<client_info>& list, const QString& term);
    // What the table shows: the search applied, then the type.
    QList<client_info> shownClients() const;

    // Asks first; "Yes" deletes unless the client has documents, which is then said instead.
    void onClientDelete(const QString& clientId);
    // Without asking: a client named by any document, in any state, stays; any other is marked
    // deleted and the push of clients is started.
    static QCoro::Task<DeleteOutcome> deleteClient(QString clientId);

    // Starts the push of clients without waiting for it.
    static void pushClients();

    // Rights, read each time they are asked.
    static bool canCreate();
    static bool canRead();
    static bool canUpdate();
    static bool canDelete();

    QList<ListenerTables> listenTables() const override { return {ListenerTables::client_info}; }
    void onDBUpdate(ListenerTables table, const QString& id, ListenerEvents event, const std::any& object) override;

protected:
    void onReady() override;
    void onClose() override;

private:
    void stopListening();

    rx::LatestLoad m_load;
    bool m_listening = false;
};
