#pragma once

#include "app/domain/constants.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// One schema as the add dialog edits it: its name, type (1 text, 2 options), options and id.
struct BatchSpecsPref {
    QString name;
    int type = 1;
    QStringList options;
    QString id;

    bool operator==(const BatchSpecsPref&) const = default;
};

// The add dialog's result: the schema and the product type chosen in the dialog.
struct BatchSpecsPrefWithProductType {
    BatchSpecsPref schema;
    ProductType productType = ProductType::sales;

    bool operator==(const BatchSpecsPrefWithProductType&) const = default;
};

namespace BatchSpecsForm {

inline const QString nameRequired = QStringLiteral("Please enter field name");
inline const QString optionRequired = QStringLiteral("one option is required");
inline const QString inUse = QStringLiteral("This is specification is already in use");

// The schema the dialog's fields describe, or the message that refuses them: the name and the
// options are trimmed, empty options dropped; a text schema has no options. `id` empty: new.
std::variant<BatchSpecsPref, QString> collect(const QString& name, int type, const QStringList& optionTexts,
                                              const QString& id);

// The stored form of the options: a compact JSON array of texts.
QString optionsToJson(const QStringList& options);
// Fails with std::invalid_argument unless `json` is a JSON array of texts.
QStringList optionsFromJson(const QString& json);

} // namespace BatchSpecsForm
