#pragma once

#include "app/database/models/preference_db.h"
#include "app/database/schema/tables.h"
#include "app/modules/products/controllers/add_product_controller.h"
#include "app/connection/user_access.h"
#include "app/utils/utils.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/recording_prompts.h"
#include "platform/navigation/navigator.h"
#include "platform/state/registry.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace ProductsFixture {

// Points the record-server client at a closed port, so that pushes a save starts fail at once.
struct NoServer {
    NoServer() { qputenv("TARN_SERVER_URL", "http://127.0.0.1:1"); }
    ~NoServer() { qunsetenv("TARN_SERVER_URL"); }
};

// Answers every question yes (or as told) and keeps the messages shown.
inline QString rid(const QString& name)
{
    return name.toLower().leftJustified(15, QLatin1Char('0'), true);
}

inline QDateTime day(int d)
{
    return QDateTime(QDate(2024, 5, d), QTime(10, 0));
}

inline product_info product(const QString& id, const QString& code, ProductType type, int action = 0, int d = 1)
{
    return product_info{rid(id), id, code,   QString(), true,         enumIndex(type),
                        1,       4,  action, day(d),    std::nullopt, std::nullopt};
}

// Lets every chain of statements started by the controller run to its end.
inline void drain(EncryptedStore& store)
{
    for (int i = 0; i < 30; ++i)
        store.settle();
}

inline std::shared_ptr<AddProductController> open(EncryptedStore& store,
                                                  std::optional<QString> productId = std::nullopt,
                                                  std::optional<ProductType> type = std::nullopt,
                                                  std::optional<QString> copyId = std::nullopt)
{
    auto controller = rx::Registry::instance().put(std::make_shared<AddProductController>(copyId, productId, type));
    drain(store);
    return controller;
}

template <class R>
QList<R> rows(EncryptedStore& store, const QString& where = QStringLiteral("1 = 1"))
{
    return store.run([where](sql::Connection& c) { return c.select<R>(where); });
}

// A PNG of the size asked, drawn with noise so that it does not compress to nothing.
inline QString writePng(const QTemporaryDir& dir, const QString& name, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = qRgb(int(seed >> 24), (x * 255) / width, (y * 255) / height);
        }
    }
    const QString path = dir.filePath(name);
    image.save(path, "PNG");
    return path;
}

} // namespace ProductsFixture
