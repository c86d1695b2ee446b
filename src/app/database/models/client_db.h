#pragma once

#include "app/database/schema/client_info.h"
#include "app/domain/constants.h"

#include <QCoroTask>

#include <optional>

// The company's customers and suppliers. Writes, deletions and state changes other than
// delete are announced to the listeners of client_info.
class ClientDB {
public:
    static ClientDB& instance();

    // Live clients of both types, by name (binary order).
    QCoro::Task<QList<client_info>> getClients();
    QCoro::Task<QList<client_info>> getClientsByType(ClientType type);
    // Whatever its state.
    QCoro::Task<std::optional<client_info>> getClientById(QString id);
    QCoro::Task<ActionTypes> getClientActionType(QString id);
    // Insert, or update all twelve columns (an empty optional field clears the stored one);
    // then notify upsert. Gives the engine's last inserted row number.
    QCoro::Task<qint64> upsertClient(client_info client);
    // A state other than delete notifies upsert with the row read back.
    // With `sent`, the state is set only while the stored row still equals it.
    QCoro::Task<void> setClientAction(QString id, ActionTypes action, std::optional<client_info> sent = std::nullopt);
    // Removes the row and notifies delete, also when there was none.
    QCoro::Task<void> deleteClientById(QString id);
    // A never-uploaded row is removed (notified as a delete), any other gets state delete; in
    // every case delete is notified once more.
    QCoro::Task<void> markClientAsDeleted(QString id);
    // Rows from the server, as TableAccess::storeFromServer writes them (a row waiting for
    // upload stays); then one upsert notification per row written, in order.
    QCoro::Task<void> bulkUpsertClient(QList<client_info> clients);
};
