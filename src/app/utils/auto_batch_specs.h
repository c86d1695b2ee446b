#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

// Which batch specifications new batches get on their own: the product's code and the day of
// the year, each for inward batches and for production batches. Stored as the synchronised
// preference autoBatchSpecs; never written until a switch is changed.
struct AutoBatchSpecs {
    bool inwardProductCode = false;
    bool inwardFinancialDay = false;
    bool newBatchProductCode = false;
    bool newBatchFinancialDay = false;

    bool operator==(const AutoBatchSpecs&) const = default;

    // The stored switches; all off when nothing is stored or the stored text is unreadable.
    static QCoro::Task<AutoBatchSpecs> getAutoBatchSpecsFromPref();
    // Fails with std::invalid_argument when one of the four keys is missing or no boolean.
    static AutoBatchSpecs getAutoBatchSpecsFromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    // Compact JSON with the keys in declaration order (a QJsonObject would sort them).
    QString toJsonText() const;
    static QCoro::Task<void> saveAutoBatchSpecsPref(AutoBatchSpecs specs);
};
