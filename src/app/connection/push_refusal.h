#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <exception>
#include <utility>

// A write the server refused for a reason that sending it again cannot change: the record
// itself (a value the server does not take, a body too large) or the signed-in user's rights.
// Such a row stays pending on the device, is told to the user once, and is sent again only once
// it has changed (or another user sends it). Every other failure (no connection, a time-out, a
// server error) leaves the row to the next push as before.
namespace PushRefusal {

// 400 (a refused value, or a create the rules refuse), 403, 404 (an update the rules keep from
// this user: nobody deletes a record on the server), 413 and 422.
bool isFinal(std::exception_ptr error);

// What the user is told: the kind of record, its name (or id) and why.
QString message(const QString& collection, const QJsonObject& body, std::exception_ptr error);

inline const QString noRight = QStringLiteral("your account does not have the right to make this change");
inline const QString tooLarge = QStringLiteral("it is too large for the server");
inline const QString stays = QStringLiteral("\nIt stays on this device and is sent again once it is changed.");

} // namespace PushRefusal

// The rows refused for good in this run of the application, each with the body it was refused
// with: the push passes over a row whose body is still that one.
class RefusedPushes : public QObject {
    Q_OBJECT
public:
    static RefusedPushes& instance();

    bool isUnchanged(const QString& collection, const QString& id, const QJsonObject& body) const;
    void remember(const QString& collection, const QString& id, const QJsonObject& body);
    void forget(const QString& collection, const QString& id);

Q_SIGNALS:
    void refused(const QString& message);

private:
    static QByteArray fingerprint(const QJsonObject& body);
    QHash<QString, QByteArray> m_refused; // collection "/" id -> fingerprint of the body refused
};

// The refusals met by one push of one collection, told to the user together when it ends: the
// first one's message, and how many more there were.
class PushRefusals {
public:
    explicit PushRefusals(QString collection) : m_collection(std::move(collection)) {}

    // Refused before with this very body: not to be sent.
    bool passOver(const QString& id, const QJsonObject& body) const;
    void sent(const QString& id);
    // A failed send: true when it is a refusal for good, which is then remembered.
    bool note(const QString& id, const QJsonObject& body, std::exception_ptr error);
    void tell() const;

private:
    QString m_collection;
    QString m_first;
    int m_count = 0;
};
