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
    CompanyType type = CompanyType::manufacturer;

    // Fails with std::invalid_argument naming the key when the record has another shape.
    static Company fromMap(const QJsonObject& json);
    // The cached company, or none when nothing (or nothing readable) is cached.
    static QCoro::Task<std::optional<Company>> fromPref();

    bool operator==(const Company&) const = default;
};
