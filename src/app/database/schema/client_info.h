/*
 * Holds a client's name, type and contact details as one table row. Only id, name, type and action
 * must have a value; the address, phone, email and gstin members are optional and may be absent.
 * Documents in inventory_doc_info refer to a client by its id.
 */
#pragma once

#include "platform/sql/companion.h"

#include <QString>
#include <optional>

struct client_info {
    QString id = {};
    QString name = {};
    int type = 0;
    int action = 0;
    /* From here on an absent value and an empty string differ: a record with no addr1 is unequal
       to one whose addr1 is "". */
    std::optional<QString> addr1 = {};
    std::optional<QString> addr2 = {};
    std::optional<QString> city = {};
    std::optional<QString> state = {};
    std::optional<QString> pin = {};
    std::optional<QString> phone = {};
    std::optional<QString> email = {};
    std::optional<QString> gstin = {};

    bool operator==(const client_info&) const = default;
    QString toString() const;
    QJsonObject toJson() const;
};

template <>
struct sql::Schema<client_info> {
    static constexpr auto table =
        sql::table<client_info>(
            "client_info", "client_info", "ClientInfoCompanion", sql::column(&client_info::id, "id", "id").primaryKey(),
            sql::column(&client_info::name, "name", "name").length(1, 50),
            sql::column(&client_info::type, "type", "type"), sql::column(&client_info::action, "action", "action"),
            sql::column(&client_info::addr1, "addr1", "addr1"), sql::column(&client_info::addr2, "addr2", "addr2"),
            sql::column(&client_info::city, "city", "city"), sql::column(&client_info::state, "state", "state"),
            sql::column(&client_info::pin, "pin", "pin"), sql::column(&client_info::phone, "phone", "phone"),
            sql::column(&client_info::email, "email", "email"), sql::column(&client_info::gstin, "gstin", "gstin"))
            .syncedAs("client_info");
};

inline QString client_info::toString() const
{
    return sql::toText(*this);
}
inline QJsonObject client_info::toJson() const
{
    return sql::toJson(*this);
}
/* Has to agree with operator==, which compares every member: if two equal records hashed
   differently, a QHash or QSet lookup would miss one that is present. */
inline size_t qHash(const client_info& record, size_t seed = 0)
{
    return sql::recordHash(record, seed);
}

using ClientInfoCompanion = sql::Companion<client_info>;
