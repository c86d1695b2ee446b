/*
 * Builds the client on the first instance() call and keeps it in a function-local slot that
 * resetInstance() empties. The address is read when the client is built, so a changed setting
 * takes effect only after a reset.
 */
#include "pocketbase_service.h"

namespace {
std::unique_ptr<PocketBaseService>& slot()
{
    static std::unique_ptr<PocketBaseService> service;
    return service;
}
} // namespace

PocketBaseService::PocketBaseService() : m_client(std::make_unique<pb::PocketBaseClient>(configuredBaseUrl()))
{
}

PocketBaseService& PocketBaseService::instance()
{
    auto& service = slot();
    if (!service)
        service.reset(new PocketBaseService());
    return *service;
}

void PocketBaseService::resetInstance()
{
    slot().reset();
}

QUrl PocketBaseService::configuredBaseUrl()
{
    const QString configured = qEnvironmentVariable("TARN_SERVER_URL");
    return QUrl(configured.isEmpty() ? QStringLiteral("http://127.0.0.1:8090") : configured);
}
