#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace pb {

// One record as the server hands it over: its system fields and its data fields.
struct RecordModel {
    QString id;
    QString created;
    QString updated;
    QString collectionId;
    QString collectionName;
    QJsonObject expand;
    QJsonObject data; // the data fields, without the system fields above

    static RecordModel fromJson(const QJsonObject& json);
    // The flat form: id, created, updated, collectionId, collectionName, expand, then every data field.
    QJsonObject toJson() const;

    // A data field as text ("" when missing or null; numbers and booleans as their JSON text).
    QString getStringValue(const QString& field) const;
    // A data field as a list of texts: a single text counts as a list of one, a missing field as empty.
    QStringList getListValue(const QString& field) const;
};

// One page of a list request.
struct ResultList {
    int page = 0;
    int perPage = 0;
    int totalItems = 0;
    int totalPages = 0;
    QList<RecordModel> items;

    static ResultList fromJson(const QJsonObject& json);
};

// A signed-in user: the auth token and the user's record.
struct RecordAuth {
    QString token;
    RecordModel record;
};

} // namespace pb
