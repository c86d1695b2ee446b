#pragma once

#include "app/domain/inventory_stage_manager.h"

#include <QJsonObject>
#include <QMap>

// The stock of one product at one stage, as the statistics queries compute it.
struct ProductStats {
    double count = 0.0; // summed measure of the pieces, in the default unit of the unit category
    double used = 0.0; // the largest used amount among the status rows counted
    int unit = 0; // the largest unit index among them
    int baseUnit = 0; // the product's unit category
    int pkgMultiplier = 0;

    bool operator==(const ProductStats&) const = default;

    // "count" and "used" default to 0 when missing or null; "unit", "base_unit" and
    // "pkg_multiplier" must be numbers (a real is truncated). Fails with std::invalid_argument.
    static ProductStats fromJson(const QJsonObject& json);
};

// The stock of one product per stage; a stage without pieces has no entry, so an empty map
// means no stock.
struct ProductStagesStats {
    QMap<Stages, ProductStats> stats;

    bool operator==(const ProductStagesStats&) const = default;

    // One entry per member, named by the stage's index in decimal. A name that is no stage
    // index fails with std::invalid_argument.
    static ProductStagesStats fromJson(const QJsonObject& json);
    // The same from the text a statistics query gives.
    static ProductStagesStats fromJsonText(const QString& text);
};
