#include "server_error_message.h"

#include "platform/pocketbase/client_exception.h"
#include "platform/sql/store_problem.h"

namespace ServerErrorMessage {

namespace {

enum class Kind { network, timeout, protocol, other };

Kind kindOf(QNetworkReply::NetworkError code)
{
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    // An answer that is not what was asked for (a captive portal, a wrong proxy).
    case QNetworkReply::UnknownContentError:
        return Kind::network;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
    // The client's transfer time-out ends a request as cancelled.
    case QNetworkReply::OperationCanceledError:
        return Kind::timeout;
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return Kind::protocol;
    default:
        return Kind::other;
    }
}

} // namespace

QString forError(const std::exception& error)
{
    // A step that failed on this device's store is not the server's doing.
    if (const std::optional<QString> store = sql::storeProblem(error))
        return *store;
    // The server answered, at more length than this device takes.
    if (dynamic_cast<const pb::AnswerTooLarge*>(&error))
        return unexpected;
    // Someone other than the server answered: to the user, the server is out of reach.
    if (dynamic_cast<const pb::UnexpectedAnswer*>(&error))
        return network;
    const auto* client = dynamic_cast<const pb::ClientException*>(&error);
    if (!client || client->statusCode() != 0)
        return unexpected;
    switch (kindOf(client->networkError())) {
    case Kind::network:
        return network;
    case Kind::timeout:
        return timeout;
    case Kind::protocol:
        return serverPrefix + client->originalError();
    case Kind::other:
        break;
    }
    return unexpected;
}

QString forCurrentException()
{
    try {
        throw;
    } catch (const std::exception& error) {
        return forError(error);
    } catch (...) {
        return unexpected;
    }
}

std::optional<QString> firstFieldMessage(const std::exception& error)
{
    const auto* refusal = dynamic_cast<const pb::ClientException*>(&error);
    if (!refusal)
        return std::nullopt;
    const QJsonValue data = refusal->response().value(QStringLiteral("data"));
    if (!data.isObject() || data.toObject().isEmpty())
        return std::nullopt;
    const QJsonObject fields = data.toObject();
    const QString key = fields.begin().key();
    return key + QStringLiteral(": ") + fields.begin().value().toObject().value(QStringLiteral("message")).toString();
}

} // namespace ServerErrorMessage
