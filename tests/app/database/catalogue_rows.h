#pragma once

#include "app/domain/constants.h"
#include "fixtures/encrypted_store.h"
#include "platform/sql/connection.h"
#include "platform/sql/table_info.h"

#include <optional>

// The product types as the store holds them, for rows a test writes straight into it.
inline constexpr int purchase = int(ProductType::purchase);
inline constexpr int sales = int(ProductType::sales);

// The `action` of row `id` of `table` as stored; nothing when there is no such row.
inline std::optional<int> storedAction(EncryptedStore& store, const QString& table, const QString& id)
{
    const QVariant v = store.run([table, id](sql::Connection& c) {
        return c.queryValue(QStringLiteral("SELECT \"action\" FROM %1 WHERE \"id\" = ?").arg(sql::quoted(table)), {id});
    });
    return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
}
