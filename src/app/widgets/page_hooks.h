#pragma once

#include "app/utils/inventory_stage_manager.h"

#include <QString>

#include <functional>
#include <optional>

// Screens that one module opens and another provides. The providing module installs its opener
// when it comes; until then each opens a page (or dialog) with its title.
namespace PageHooks {

// "Update Inventory Batch": moves pieces between stages; with a batch number and a from-stage it
// starts with that batch's pieces at that stage.
using BatchUpdateOpener = std::function<void(StageType type, const QString& batchNo, std::optional<Stages> fromStage)>;
// "Product Details" of one product; its opener registers the controller it needs.
using ProductDetailsOpener = std::function<void(const QString& productId)>;

void setBatchUpdateOpener(BatchUpdateOpener opener);
void setProductDetailsOpener(ProductDetailsOpener opener);

void openBatchUpdate(StageType type, const QString& batchNo = {}, std::optional<Stages> fromStage = std::nullopt);
void openProductDetails(const QString& productId);

} // namespace PageHooks
