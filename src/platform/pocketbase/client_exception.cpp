/*
 * Builds the text for what() once, at construction, so that what() merely points into a stored
 * string; the derived types only choose the base's arguments.
 */
#include "client_exception.h"

namespace pb {

ClientException::ClientException(QUrl url, int statusCode, QJsonObject response, bool isAbort, QString originalError,
                                 QNetworkReply::NetworkError networkError)
    : m_url(std::move(url)),
      m_statusCode(statusCode),
      m_response(std::move(response)),
      m_isAbort(isAbort),
      m_originalError(std::move(originalError)),
      m_networkError(networkError)
{
    // The address without its query: filters can carry user data, never secrets, but stay out of logs.
    const QString message = m_response.value(QStringLiteral("message")).toString();
    // One arg() call fills all four places in a single pass, so a "%1" inside the server's message
    // stays as written.
    m_what = QStringLiteral("ClientException(url: %1, statusCode: %2, message: %3, originalError: %4)")
                 .arg(m_url.toString(QUrl::RemoveQuery), QString::number(m_statusCode), message, m_originalError)
                 .toStdString();
}

UnexpectedAnswer::UnexpectedAnswer(QUrl url, int statusCode, QString what)
    : ClientException(std::move(url), statusCode, {}, false, std::move(what), QNetworkReply::UnknownContentError)
{
}

// Carries status 0, as an exchange without a response does; the network error and the bound in the
// text tell the two apart.
AnswerTooLarge::AnswerTooLarge(QUrl url, qint64 bound)
    : ClientException(std::move(url), 0, {}, false,
                      QStringLiteral("The answer is over %1 bytes and was cut off").arg(bound),
                      QNetworkReply::UnknownContentError)
{
}

} // namespace pb
