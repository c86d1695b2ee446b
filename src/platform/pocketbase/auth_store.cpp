/*
 * Holds the sign-in and judges its token by the expiry claim inside it; saving and clearing set
 * both token and record before emitting, so listeners see a matching pair.
 */
#include "auth_store.h"

#include <QDateTime>
#include <QJsonDocument>

namespace pb {

bool AuthStore::isTokenValid(const QString& token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return false;
    const QByteArray payload = QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding);
    const QJsonObject claims = QJsonDocument::fromJson(payload).object();
    const QJsonValue exp = claims.value(QStringLiteral("exp"));
    // `exp` may be a number or a numeric string; when it is missing or the payload does not
    // decode, ok stays false and the token counts as invalid.
    bool ok = exp.isDouble();
    const double seconds = exp.isString() ? exp.toString().toDouble(&ok) : exp.toDouble();
    return ok && seconds * 1000.0 > double(QDateTime::currentMSecsSinceEpoch());
}

bool AuthStore::isValid() const
{
    return isTokenValid(m_token);
}

void AuthStore::save(const QString& token, const std::optional<RecordModel>& model)
{
    m_token = token;
    m_model = model;
    Q_EMIT changed();
}

void AuthStore::clear()
{
    m_token.clear();
    m_model.reset();
    Q_EMIT changed();
}

} // namespace pb
