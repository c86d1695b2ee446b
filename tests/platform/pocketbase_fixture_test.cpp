#include "fixtures/await.h"
#include "fixtures/pocketbase_server.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>

TEST(PocketBaseFixture, HealthEndpointAnswers)
{
    PocketBaseServer server;
    QNetworkAccessManager network;
    auto fetch = [&]() -> QCoro::Task<QByteArray> {
        std::unique_ptr<QNetworkReply> reply(
            co_await network.get(QNetworkRequest(server.baseUrl().resolved(QUrl(QStringLiteral("/api/health"))))));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        co_return reply->readAll();
    };
    const QJsonObject body = QJsonDocument::fromJson(await(fetch())).object();
    EXPECT_EQ(body.value(QStringLiteral("code")).toInt(), 200);
}
