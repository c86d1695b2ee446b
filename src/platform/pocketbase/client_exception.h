#pragma once

#include <QJsonObject>
#include <QNetworkReply>
#include <QString>
#include <QUrl>
#include <exception>
#include <string>

namespace pb {

// A failed exchange with the record server: HTTP status 400 or more, or no usable response.
class ClientException : public std::exception {
public:
    ClientException(QUrl url, int statusCode, QJsonObject response, bool isAbort, QString originalError,
                    QNetworkReply::NetworkError networkError = QNetworkReply::NoError);

    const char* what() const noexcept override { return m_what.c_str(); }

    QUrl url() const { return m_url; }
    int statusCode() const { return m_statusCode; } // 0 when no response came
    QJsonObject response() const { return m_response; } // the decoded body when it was a JSON object
    bool isAbort() const { return m_isAbort; }
    QString originalError() const { return m_originalError; }
    QNetworkReply::NetworkError networkError() const { return m_networkError; }

private:
    QUrl m_url;
    int m_statusCode;
    QJsonObject m_response;
    bool m_isAbort;
    QString m_originalError;
    QNetworkReply::NetworkError m_networkError;
    std::string m_what;
};

// An answer that came with a success status but is not what was asked for (a captive portal's
// page, a wrong proxy's JSON, a page of records without its items): the request failed, since
// the record server never answered it. Its network error is QNetworkReply::UnknownContentError.
class UnexpectedAnswer : public ClientException {
public:
    UnexpectedAnswer(QUrl url, int statusCode, QString what);
};

// An answer longer than the client takes (PocketBaseClient::maxAnswerBytes): it was cut off
// as it came, so that a page of large records cannot fill the memory.
class AnswerTooLarge : public ClientException {
public:
    AnswerTooLarge(QUrl url, qint64 bound);
};

} // namespace pb
