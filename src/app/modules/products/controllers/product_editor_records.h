#pragma once

#include "platform/state/form_field.h"
#include "platform/state/observable.h"

#include <QByteArray>
#include <QString>

#include <optional>

// One named property row of the product editor (a name and its value); the name is stored in the row's `field`.
struct SpecsDispay {
    SpecsDispay(QString rowId, QString rowName, QString rowValue = {}) : id(std::move(rowId)), name(std::move(rowName))
    {
        value.set(std::move(rowValue));
    }
    QString id;
    QString name;
    rx::Rx<QString> value;
    rx::Rx<bool> visible{true};
};

// One bill-of-material row as the product editor and the product details show it.
struct PurchaseProducts {
    // The quantity of the material that one piece takes, in the row's unit; 0 removes the line.
    static inline const rx::NumberRule quantityRule{
        0.0, 1e9, false, false, QStringLiteral("Please enter a quantity from 0 to 1000000000 (0 removes the line)")};

    QString id;
    QString productId;
    QString name;
    QString code;
    rx::FormField quantity{rx::numberValidator(quantityRule, QStringLiteral("Please enter a quantity"))};
    QString unitName;
    int baseUnit = 0;
    rx::Rx<std::optional<int>> unit;
    // The unit's field message after the last validation.
    rx::Rx<std::optional<QString>> unitError;

    bool validate()
    {
        // Both fields show their message, not only the first.
        const bool quantityValid = quantity.validate();
        unitError.set(unit() ? std::nullopt : std::optional<QString>(QStringLiteral("Please select a unit")));
        return quantityValid && !unitError().has_value();
    }
};

// One picture of the product: stored (with its id) or picked in this editor.
struct SelectedImageItem {
    QByteArray image;
    std::optional<QString> id;
    rx::Rx<bool> markedForDeletion{false};
    bool isNew = false;
};
