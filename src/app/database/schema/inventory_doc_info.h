/*
 * Records the document that batches are booked under: its date, type, numbers and, where there is
 * one, its client. Batches in inventory_info point here through inventoryDocId, and the document
 * points on to client_info, so the chain runs from batch to document to client.
 */
#pragma once

#include "platform/sql/companion.h"

#include <QDateTime>
#include <QString>
#include <optional>

struct inventory_doc_info {
    QString id = {};
    /* A default QDateTime is invalid, not the current time, so the date has to be set explicitly. */
    QDateTime inventoryDate = {};
    int type = 0;
    QString dcNo = {};
    std::optional<QString> invoiceNo = {};
    std::optional<QString> poNo = {};
    std::optional<QString> details = {};
    std::optional<QString> extras = {};
    int action = 0;
    /* A document may have no client; an inner join on this column drops such documents, while a
       left join keeps them. */
    std::optional<QString> clientId = {};

    /* QDateTime compares instants, so two records whose dates show the same moment in different
       time zones still count as equal. */
    bool operator==(const inventory_doc_info&) const = default;
    QString toString() const;
    QJsonObject toJson() const;
};

template <>
struct sql::Schema<inventory_doc_info> {
    static constexpr auto table =
        sql::table<inventory_doc_info>(
            "inventory_doc_info", "inventory_doc_info", "InventoryDocInfoCompanion",
            sql::column(&inventory_doc_info::id, "id", "id").primaryKey(),
            sql::column(&inventory_doc_info::inventoryDate, "inventory_date", "inventoryDate"),
            sql::column(&inventory_doc_info::type, "type", "type"),
            sql::column(&inventory_doc_info::dcNo, "dc_no", "dcNo"),
            sql::column(&inventory_doc_info::invoiceNo, "invoice_no", "invoiceNo"),
            sql::column(&inventory_doc_info::poNo, "po_no", "poNo"),
            sql::column(&inventory_doc_info::details, "details", "details"),
            sql::column(&inventory_doc_info::extras, "extras", "extras"),
            sql::column(&inventory_doc_info::action, "action", "action"),
            sql::column(&inventory_doc_info::clientId, "client_id", "clientId")
                .references("REFERENCES client_info (id)"))
            .syncedAs("inventory_doc_info");
};

inline QString inventory_doc_info::toString() const
{
    return sql::toText(*this);
}
inline QJsonObject inventory_doc_info::toJson() const
{
    return sql::toJson(*this);
}
inline size_t qHash(const inventory_doc_info& record, size_t seed = 0)
{
    return sql::recordHash(record, seed);
}

using InventoryDocInfoCompanion = sql::Companion<inventory_doc_info>;
