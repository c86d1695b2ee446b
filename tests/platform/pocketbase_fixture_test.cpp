#include "fixtures/await.h"
#include "fixtures/pocketbase_server.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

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

// A test may block its event loop while the server writes a lot (a long synchronous wait, heavy
// traffic with logging hooks); the server must go on answering all the same.
TEST(PocketBaseFixture, KeepsAnsweringWhileTheEventLoopIsBlocked)
{
    // A hook of the test's own that prints far more than a pipe holds on every request.
    QTemporaryDir hooks;
    ASSERT_TRUE(hooks.isValid());
    QFile hook(hooks.filePath(QStringLiteral("chatty.pb.js")));
    ASSERT_TRUE(hook.open(QIODevice::WriteOnly));
    hook.write(R"(routerAdd("GET", "/chatty", (c) => { console.log("x".repeat(100000)); return c.string(200, "ok"); });)");
    hook.close();
    PocketBaseServer server(QString(), QString(), hooks.path());

    // Blocking socket calls only: nothing here lets the event loop run.
    for (int request = 0; request < 5; ++request) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write("GET /chatty HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        ASSERT_TRUE(socket.waitForBytesWritten(5000));
        QByteArray answer;
        while (socket.waitForReadyRead(5000))
            answer += socket.readAll();
        answer += socket.readAll();
        ASSERT_TRUE(answer.startsWith("HTTP/1.1 200")) << "request " << request << " got: " << answer.constData();
    }
}
