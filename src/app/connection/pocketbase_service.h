#pragma once

#include "platform/pocketbase/pocketbase_client.h"

#include <memory>

// The process-wide holder of the one record-server client, whose auth store every request and
// every rights check reads. The server's address is the setting TARN_SERVER_URL.
class PocketBaseService {
public:
    static PocketBaseService& instance();
    // Forgets the client (tests point the next one at their own server).
    static void resetInstance();

    pb::PocketBaseClient& pb() { return *m_client; }

    // TARN_SERVER_URL, or the local server that scripts/run.sh starts.
    static QUrl configuredBaseUrl();

private:
    PocketBaseService();
    std::unique_ptr<pb::PocketBaseClient> m_client;
};
