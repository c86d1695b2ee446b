#include "incoming_record_check.h"

#include "app/database/models/server_record.h"
#include "app/domain/inventory_records/doc_details.h"
#include "app/domain/inventory_records/doc_extras.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/domain/inventory_stage_manager.h"
#include "app/database/models/preferences.h"
#include "app/utils/auto_batch_specs.h"
#include "app/utils/label_print_config.h"

#include <QJsonDocument>

#include <stdexcept>

namespace IncomingRecordCheck {

namespace {

[[noreturn]] void refuse(const char* collection, const QString& id, const std::string& why)
{
    throw ServerRecord::TypeError(std::string(collection) + " " + id.toStdString() + ": " + why);
}

} // namespace

void check(const inventory_status_info& row)
{
    try {
        const qsizetype pieces = PieceArrays::statesMapFromJson(row.statesMap).size();
        if (pieces == 0)
            refuse("inventory_status_info", row.id, "no pieces");
        if (pieces > PieceArrays::maxPieces)
            refuse("inventory_status_info", row.id, "more pieces than a batch holds");
        if (PieceArrays::unitValueFromJson(row.unitValue).size() != pieces)
            refuse("inventory_status_info", row.id, "unitValue and statesMap differ in length");
    } catch (const std::invalid_argument& error) {
        refuse("inventory_status_info", row.id, error.what());
    }
}

void check(const inventory_doc_info& row)
{
    try {
        if (row.details)
            DocDetails::fromJson(*row.details);
        if (row.extras)
            DocExtras::fromJson(*row.extras);
    } catch (const std::invalid_argument& error) {
        refuse("inventory_doc_info", row.id, error.what());
    }
}

void check(const preference_info& row)
{
    if (!row.value)
        return;
    const auto is = [&](Preferences key) { return row.key == enumName(key); };
    try {
        if (is(Preferences::saleStages)) {
            InventoryStages::companyListFromJson(row.value, StageType::sales);
        } else if (is(Preferences::purchaseStages)) {
            InventoryStages::companyListFromJson(row.value, StageType::purchase);
        } else if (is(Preferences::labelPrintConfig)) {
            LabelPrintConfig::fromJsonText(*row.value);
        } else if (is(Preferences::autoBatchSpecs)) {
            const QJsonDocument document = QJsonDocument::fromJson(row.value->toUtf8());
            if (!document.isObject())
                refuse("preference_info", row.key, "autoBatchSpecs is not a JSON object");
            AutoBatchSpecs::getAutoBatchSpecsFromJson(document.object());
        }
    } catch (const std::invalid_argument& error) {
        refuse("preference_info", row.key, error.what());
    }
}

} // namespace IncomingRecordCheck
