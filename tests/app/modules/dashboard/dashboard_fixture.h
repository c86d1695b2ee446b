#pragma once

#include "app/database/models/preference_db.h"
#include "app/database/schema/tables.h"
#include "app/modules/dashboard/controllers/dashboard_controller.h"
#include "fixtures/encrypted_store.h"
#include "platform/state/registry.h"

#include <QDateTime>

// A small company with known stock, worked out by hand (measures are stored in kilograms for
// weights, pieces for individual units):
//   Frame, a sale product in grams, 10 pieces a package:
//     batch B-F1 (day 2): pieces at Production 2.5 kg, Production 1.0 kg, Finished Goods 0.5 kg
//     batch B-F2 (day 3): pieces at Finished Goods 1.25 kg, Dispatch 2.0 kg
//     -> Production 3500 g, Finished Goods 1750 g, Dispatch 2000 g, Store 1 nothing
//   Bolt, a sale product counted in pieces (Each), 1 a package, batch B-B1 (day 4): 2 at Finished Goods
//   Steel, a purchase material in kilograms, batch B-S1 (day 1): 4 kg and 6 kg in Stock, one
//     piece used up; 5 kg used -> Stock 10 kg (total 15, used 5), Used 5 kg
namespace DashboardFixture {

inline QDateTime day(int d, int hour = 10)
{
    return QDateTime(QDate(2024, 5, d), QTime(hour, 0));
}

// A record id as the server takes it (15 characters of a-z and 0-9) made from a short name.
inline QString rid(const QString& name)
{
    return name.toLower().leftJustified(15, QLatin1Char('0'), true);
}

inline const QString saleStages = QStringLiteral(
    R"([{"stage":3,"name":"Production"},{"stage":4,"name":"Finished Goods"},{"stage":6,"name":"Store 1"},{"stage":10,"name":"Dispatch"}])");
inline const QString purchaseStages = QStringLiteral(R"([{"stage":15,"name":"Stock"},{"stage":17,"name":"Used"}])");

inline product_info product(const QString& id, const QString& name, ProductType type, int baseUnit, int pkg,
                            std::optional<QString> description = std::nullopt)
{
    return product_info{rid(id),  name, id.toUpper(), description,  true,        enumIndex(type), pkg,
                        baseUnit, 1,    day(1, 9),    std::nullopt, std::nullopt};
}

inline product_info frame()
{
    return product("frame", QStringLiteral("Frame"), ProductType::sales, 4, 10, QStringLiteral("Steel frame"));
}
inline product_info bolt()
{
    return product("bolt", QStringLiteral("Bolt"), ProductType::sales, 1, 1);
}
inline product_info steel()
{
    return product("steel", QStringLiteral("Steel"), ProductType::purchase, 4, 1);
}

inline inventory_status_info status(const QString& id, const QString& batchId, const QString& states,
                                    const QString& measures, int unit, double used, const QDateTime& date)
{
    return inventory_status_info{rid(id), states, unit,         measures, used, QStringLiteral("note"),
                                 date,    1,      rid(batchId), rid(id)};
}

inline void addBatch(sql::Connection& c, const QString& id, const QString& productId,
                     const inventory_status_info& first)
{
    c.insert(inventory_doc_info{rid("doc" + id), first.date, 0, "DC-" + id, std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt, 1, std::nullopt});
    c.insert(inventory_info{rid(id), "B-" + id, 1, rid(productId), rid("doc" + id)});
    c.insert(first);
}

// Every row pending creation, as a device records it before its first push.
inline void seed(EncryptedStore& store)
{
    store.run([](sql::Connection& c) {
        for (const product_info& p : {frame(), bolt(), steel()})
            c.insert(p);
        addBatch(c, "F1", "frame", status("sF1", "F1", "[3,3,4]", "[2.5,1.0,0.5]", 3, 0.0, day(2)));
        addBatch(c, "F2", "frame", status("sF2", "F2", "[4,10]", "[1.25,2.0]", 3, 0.0, day(3)));
        addBatch(c, "B1", "bolt", status("sB1", "B1", "[4,4]", "[1.0,1.0]", 0, 0.0, day(4)));
        addBatch(c, "S1", "steel", status("sS1", "S1", "[15,15,17]", "[4.0,6.0,0.0]", 2, 5.0, day(1)));
    });
    await(PreferenceDB::instance().putString(Preferences::saleStages, saleStages));
    await(PreferenceDB::instance().putString(Preferences::purchaseStages, purchaseStages));
}

// Lets every chain of statements the controller started run to its end: each round answers
// one more statement of each chain and delivers what was queued.
inline void drain(EncryptedStore& store)
{
    for (int i = 0; i < 40; ++i)
        store.settle();
}

inline std::shared_ptr<DashboardController> startController()
{
    return rx::Registry::instance().put(std::make_shared<DashboardController>());
}

} // namespace DashboardFixture
