#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <optional>

// Typed reads of a server record's keys that fail (std::invalid_argument naming the key) when a
// key holds another type, so a record of the wrong shape is refused whole.
namespace json_fields {

QString requiredText(const QJsonObject& json, QStringView key);
// None when the key is missing or null.
std::optional<QString> optionalText(const QJsonObject& json, QStringView key);
// None when the key is missing or null; an integral number otherwise.
std::optional<int> optionalInt(const QJsonObject& json, QStringView key);

} // namespace json_fields
