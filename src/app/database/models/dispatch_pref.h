#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QStringList>

#include <optional>

// A dispatch form that was left unsaved, kept as JSON in the preference unsavedDispatchBatch.
struct DispatchPref {
    QDateTime date;
    QStringList batches;
    std::optional<QString> client;
    std::optional<QString> docNo;
    std::optional<QString> invoiceNo;
    std::optional<QString> poNo;
    std::optional<QString> vehicleNo;
    std::optional<QString> note;

    bool operator==(const DispatchPref&) const = default;

    // The eight keys; "date" in the stored date text, empty fields null.
    QJsonObject toJson() const;
    // The same as JSON text, its keys in field order.
    QString toJsonString() const;

    // The saved form, or none when there is none or what is stored cannot be read. Never fails.
    static QCoro::Task<std::optional<DispatchPref>> fromPref();
    // The decoding behind fromPref.
    static std::optional<DispatchPref> fromJsonString(const QString& text);
};
