#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// A chosen system printer: its identifier (url), model and name.
struct POSPrinter {
    QString deviceName;
    std::optional<QString> vendorId;
    std::optional<QString> productId;

    // "deviceName", "vendorId", "productId" (null for none).
    QJsonObject toJson() const;
    // The JSON text with the keys in that order (the stored form of the preference selectedPrinter).
    QString toJsonText() const;
    bool operator==(const POSPrinter&) const = default;
};
