#pragma once

#include <QString>
#include <optional>

// A document's `extras`, stored as the JSON object {"vehicle_no":"<text>"}.
struct DocExtras {
    std::optional<QString> vehicleNo;

    bool operator==(const DocExtras&) const = default;

    // Compact JSON; {} when there is no vehicle number (writers store no extras then).
    QString toJson() const;
    // No "vehicle_no" key, or null under it, gives no vehicle number. Text that is no JSON object,
    // or a vehicle number that is no text, fails with std::invalid_argument.
    static DocExtras fromJson(const QString& json);
};
