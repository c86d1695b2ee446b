#pragma once

#include "app/database/inventory_app_database.h"
#include "app/database/models/inventory_db.h"
#include "app/database/models/preference_db.h"
#include "app/database/models/status_row_order.h"
#include "app/database/schema/tables.h"
#include "app/utils/document_manager.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/domain/unit_of_measures.h"
#include "fixtures/await.h"
#include "fixtures/temp_app_folder.h"
#include "platform/core/clock.h"

#include <gtest/gtest.h>

// A fresh keyed store with the clock fixed at 10 March 2024 12:00 (TZ=Asia/Kolkata), a weight
// material "Resin" (kg), a sale product "Tray" whose bill of material needs `resinPerTray` kg
// of resin per piece, and builders for the rows the engine reads.
class EngineStore : public ::testing::Test {
protected:
    static QDateTime at(int day, int hour = 10) { return QDateTime(QDate(2024, 3, day), QTime(hour, 0)); }

    template <class F>
    auto run(F work)
    {
        return await(InventoryAppDatabase::instance().run(std::move(work)));
    }

    void SetUp() override
    {
        qputenv("TARN_DB_KEY", "Engin3Store1");
        run([](sql::Connection& c) {
            c.insert(product_info{"resin", "Resin", "P_001", std::nullopt, true, enumIndex(ProductType::purchase), 1,
                                  enumIndex(UnitCategory::weight), 1, at(1), std::nullopt, std::nullopt});
            c.insert(product_info{"tray", "Tray", "S_001", std::nullopt, true, enumIndex(ProductType::sales), 10,
                                  enumIndex(UnitCategory::individualUnits), 1, at(1), std::nullopt, std::nullopt});
        });
    }

    static void departments(const QString& sale, const QString& purchase)
    {
        await(PreferenceDB::instance().putString(Preferences::saleStages, sale));
        await(PreferenceDB::instance().putString(Preferences::purchaseStages, purchase));
    }

    // A stored batch of `product` on a document of `type`, with one status row per entry of
    // `history` (date, states, measures, used), all uploaded.
    struct Snapshot {
        QDateTime date;
        QString states;
        QString measures;
        double used = 0;
    };
    void storeBatch(const QString& id, const QString& product, DocTypes type, const QList<Snapshot>& history,
                    int unit = 2)
    {
        run([&](sql::Connection& c) {
            c.insert(inventory_doc_info{"doc-" + id, history.first().date, enumIndex(type), "DC-" + id, std::nullopt,
                                        std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt});
            c.insert(inventory_info{id, "B-" + id, 0, product, "doc-" + id});
            for (qsizetype i = 0; i < history.size(); ++i) {
                const QString sid = id + "-" + QString::number(i);
                c.insert(inventory_status_info{sid, history[i].states, unit, history[i].measures, history[i].used, "n",
                                               history[i].date, 0, id, sid});
            }
        });
    }

    // The batch's rows as stored, oldest first.
    QList<inventory_status_info> historyOf(const QString& batchId)
    {
        return run([&](sql::Connection& c) {
            return c.select<inventory_status_info>(QStringLiteral("\"inventory_id\" = ? AND action < 3 ORDER BY ")
                                                       + StatusRowOrder::oldestFirst(),
                                                   {batchId});
        });
    }

    // A bill-of-material line of `qty` kg (unit index `unit`) drawing on the given resin batches in order.
    static BillOfMaterialItemForUI resinLine(double qty, const QStringList& batches, int unit = 2)
    {
        BillOfMaterialItemForUI line;
        line.name = "Resin";
        line.qty = qty;
        line.unit = unit;
        line.category = enumIndex(UnitCategory::weight);
        for (const QString& batch : batches) {
            line.availableBatches.append({"B-" + batch, 0, batch, at(1)});
            line.selectedBatchNos.append("B-" + batch);
        }
        return line;
    }

    static DocProduct trayLine(const QString& batchNo, const QString& qty = "1")
    {
        DocProduct line;
        line.id = "line-" + batchNo;
        line.productName = "Tray";
        line.productId = "tray";
        line.productType = ProductType::sales;
        line.qty = qty;
        line.batchNo = batchNo;
        line.baseUnit = enumIndex(UnitCategory::individualUnits);
        return line;
    }

    static DocumentData document(DocTypes type, QList<DocProduct> lines, const QDateTime& date = at(5))
    {
        DocumentData data;
        data.date = date;
        data.type = type;
        data.dcNo = "DOC-1";
        data.products = std::move(lines);
        data.note = "made";
        return data;
    }

    // A piece of the stored sale batch `batchId` offered for a move.
    static StockActionRowData move(const QString& batchId, int piece, Stages from, Stages to)
    {
        StockActionRowData row;
        row.batchNo = "B-" + batchId;
        row.pieceNo = piece;
        row.currentStage = from;
        row.targetStage = to;
        row.inventory = inventory_info{batchId, "B-" + batchId, 0, "tray", "doc-" + batchId};
        return row;
    }

    static inline const QString stock3x3 = "[15,15,15]";

private:
    TempAppFolder m_folder;
    Clock::Fixed m_clock{QDateTime(QDate(2024, 3, 10), QTime(12, 0))};
};
