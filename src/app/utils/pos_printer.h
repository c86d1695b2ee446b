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
    // Fails with std::invalid_argument unless deviceName is a text and the others texts or null.
    static POSPrinter fromJson(const QJsonObject& json);
    // The same from the stored text; text that is no JSON object fails too.
    static POSPrinter fromJsonText(const QString& text);
    // The JSON text with the keys in that order (the stored form of the preference selectedPrinter).
    QString toJsonText() const;
    // How people know the printer: its queue's name, or its url when it has no name. Several
    // queues may share one url (cups-pdf:/), never a name.
    QString shownName() const;
    // The line of the printer picker: the name, then the model where one is known.
    QString pickerLine() const;
    bool operator==(const POSPrinter&) const = default;
};
