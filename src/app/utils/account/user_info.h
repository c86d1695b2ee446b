#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

// One company user as the users screen lists it.
struct UserInfo {
    QString id;
    QString name;
    QString username;
    QString contactNo;
    QMap<QString, int> access;

    // Fails with std::invalid_argument when "name", "username" or "contact_no" is not text or
    // "access" is not an object of integers.
    static UserInfo fromJson(const QString& id, const QJsonObject& data);

    bool operator==(const UserInfo&) const = default;
};
