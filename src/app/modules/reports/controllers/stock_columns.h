#pragma once

#include "app/domain/inventory_stage_manager.h"

#include <QCoroTask>
#include <QList>

// The stage columns both stock reports show, kept on the device in `stockReportColumns` as the
// JSON array of their stage indices in display order.
namespace StockColumns {

// The stored columns, each matched with the first of the company's sale stages of its stage (a
// stage the company no longer has is skipped); all the company's sale stages when nothing is
// stored or the stored text cannot be read.
QCoro::Task<QList<StageEntry>> load(QList<StageEntry> companySaleStages);
// Stores the columns (not awaited by the callers).
QCoro::Task<void> store(QList<StageEntry> columns);

// The decoding of `load`, for a stored text (none: nothing stored).
QList<StageEntry> fromStored(const std::optional<QString>& stored, const QList<StageEntry>& companySaleStages);

} // namespace StockColumns
