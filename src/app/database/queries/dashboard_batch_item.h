#pragma once

#include "app/domain/inventory_stage_manager.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

// A batch holding pieces at some stage, as the dashboard's batch lists show it: its number and
// its latest status row's date and stage array.
struct DashboardBatchItemByStage {
    QString batchNo;
    QDateTime date;
    QString statusMap; // JSON array of stage indices, one per piece
    int pkgMultiplier = 0; // the product's pieces per package

    bool operator==(const DashboardBatchItemByStage&) const = default;

    // The pieces at the stage, or at any of the stages.
    int countStage(Stages stage) const;
    int countStages(const QList<Stages>& stages) const;
    // "batch_no", "date" (ISO-8601) and "status_map"; the package multiplier is not written.
    QJsonObject toJson() const;
};
