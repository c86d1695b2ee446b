#pragma once

#include "app/database/models/inventory_db.h"
#include "inventory_store.h"

// Material batch m1 came in on inward document dm: three pieces of 3.0 in stock. The internal
// document dp made sale batches s1 and s2 (two lines), whose first rows p1 and p2 consumed from
// m1, both dated with the production: c1 took 4.0 (all of piece 1, 1.0 of piece 2), c2 then
// took 2.5 (the rest of piece 2, 0.5 of piece 3). s1 carries a batch specification.
class ProductionScenario : public InventoryStore {
protected:
    inventory_doc_info materialDoc = doc("dm", DocTypes::inward);
    InventoryEntryItem material{batch("m1", "dm"), status("m0", "m1", "[15,15,15]", "[3.0,3.0,3.0]", 0, at(1)), {}, {}};

    inventory_doc_info productionDoc = doc("dp", DocTypes::internal);
    inventory_status_info c1 = status("c1", "m1", "[17,15,15]", "[0.0,2.0,3.0]", 4, at(2), "p1");
    inventory_status_info c2 = status("c2", "m1", "[17,17,15]", "[0.0,0.0,2.5]", 6.5, at(2), "p2");
    QList<InventoryEntryItem> production{
        {batch("s1", "dp"), status("p1", "s1", "[3]", "[1.0]", 0, at(2)), {c1}, {specification("v1", "s1")}},
        {batch("s2", "dp"), status("p2", "s2", "[3]", "[1.0]", 0, at(2)), {c2}, {}},
    };

    void writeBoth()
    {
        await(InventoryDB::instance().addDocument(materialDoc, {material}));
        await(InventoryDB::instance().addDocument(productionDoc, production));
        heard();
    }

    // Every row as if pushed: sync state none.
    void markAllUploaded()
    {
        run([](sql::Connection& c) {
            for (const char* table :
                 {"inventory_doc_info", "inventory_info", "inventory_status_info", "batch_specification_info"})
                c.execute(QStringLiteral("UPDATE %1 SET action = 0").arg(QLatin1String(table)));
        });
    }
};
