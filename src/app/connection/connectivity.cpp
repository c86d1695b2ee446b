/*
 * Answers whether the record server is reachable in two steps: a platform report of being offline
 * settles it without traffic, and anything else is decided by a request to the server's health
 * address.
 */
#include "connectivity.h"

#include "app/connection/pocketbase_service.h"

#include <QCoroNetworkReply>
#include <QNetworkInformation>
#include <QNetworkReply>

#include <memory>

namespace Connectivity {

bool platformReportsOffline()
{
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return false;
    const auto* info = QNetworkInformation::instance();
    return info && info->reachability() == QNetworkInformation::Reachability::Disconnected;
}

QCoro::Task<bool> hasConnection()
{
    if (platformReportsOffline())
        co_return false;
    auto& client = PocketBaseService::instance().pb();
    QNetworkRequest request(client.baseUrl().resolved(QUrl(QStringLiteral("/api/health"))));
    request.setTransferTimeout(probeTimeoutMs);
    // Freed through deleteLater because the coroutine can resume inside one of the reply's own
    // signals, where a direct delete would be unsafe.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(client.network().get(request),
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();
    // Any HTTP answer means the server is there.
    co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 0;
}

} // namespace Connectivity
