#pragma once

#include "record_model.h"

#include <QObject>
#include <optional>

namespace pb {

// The sign-in held in memory: the token and the signed-in user's record.
class AuthStore : public QObject {
    Q_OBJECT
public:
    QString token() const { return m_token; }
    std::optional<RecordModel> model() const { return m_model; }

    // True when the token is a JWT whose payload has an `exp` later than now.
    bool isValid() const;
    static bool isTokenValid(const QString& token);

    void save(const QString& token, const std::optional<RecordModel>& model);
    void clear();

Q_SIGNALS:
    void changed();

private:
    QString m_token;
    std::optional<RecordModel> m_model;
};

} // namespace pb
