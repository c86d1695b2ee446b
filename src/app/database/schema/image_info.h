/*
 * Ties a picture to a product, either as bytes in the row, as a URL, or both; since both members
 * are optional, code reading a record must also cope with neither being set.
 */
#pragma once

#include "platform/sql/companion.h"

#include <QByteArray>
#include <QString>
#include <optional>

struct image_info {
    QString id = {};
    std::optional<QByteArray> imageBlob = {};
    std::optional<QString> imageUrl = {};
    int action = 0;
    QString productId = {};

    /* Members are compared in declaration order up to the first difference, so blob bytes are
       looked at only when the ids match. */
    bool operator==(const image_info&) const = default;
    QString toString() const;
    QJsonObject toJson() const;
};

template <>
struct sql::Schema<image_info> {
    /* No syncedAs here, unlike category_info or client_info, so this mapping declares no sync
       name. */
    static constexpr auto table = sql::table<image_info>(
        "image_info", "image_info", "ImageInfoCompanion", sql::column(&image_info::id, "id", "id").primaryKey(),
        sql::column(&image_info::imageBlob, "image_blob", "imageBlob"),
        sql::column(&image_info::imageUrl, "image_url", "imageUrl"),
        sql::column(&image_info::action, "action", "action"),
        sql::column(&image_info::productId, "product_id", "productId").references("REFERENCES product_info (id)"));
};

inline QString image_info::toString() const
{
    return sql::toText(*this);
}
inline QJsonObject image_info::toJson() const
{
    return sql::toJson(*this);
}
inline size_t qHash(const image_info& record, size_t seed = 0)
{
    return sql::recordHash(record, seed);
}

using ImageInfoCompanion = sql::Companion<image_info>;
