#pragma once

#include "app/domain/constants.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

// The company record (server collection company_info) as cached in the preference companyData.
struct Company {
    QString id;
    QString companyName;
    QString address1;
    QString address2;
    QString city;
    QString state;
    QString country;
    QString pincode;
    std::optional<QString> gstNo;
    QString contactNo;
    // The company type's index as stored (manufacturer 0, trader 1), 0 when missing; any other
    // whole number is kept as read, so the company dialog can leave its own choice alone.
    int type = 0;

    // Fails with std::invalid_argument naming the key when the record has another shape.
    static Company fromMap(const QJsonObject& json);
    // The cached company, or none when nothing (or nothing readable) is cached.
    static QCoro::Task<std::optional<Company>> fromPref();

    bool operator==(const Company&) const = default;
};
