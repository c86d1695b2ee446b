#pragma once

#include "app/database/schema/specification_info.h"
#include "app/domain/constants.h"
#include "platform/sql/connection.h"

#include <QCoroTask>

#include <optional>

// Product specification lines. No write here is announced to listeners.
class SpecificationDB {
public:
    static SpecificationDB& instance();

    // The product's live lines, in no set order.
    QCoro::Task<QList<specification_info>> getProductSpecifications(QString productId);
    // The same; without a product id an empty list, and no statement runs.
    QCoro::Task<QList<specification_info>> watchSpecifications(std::optional<QString> productId);
    // Only while live.
    QCoro::Task<std::optional<specification_info>> getSpecificationById(QString id);
    QCoro::Task<ActionTypes> _getSpecificationAction(QString id);
    QCoro::Task<int> markSpecificationDeleted(QString id);
    // Every line of the product: removed when never uploaded, else state delete.
    QCoro::Task<void> markSpecificationDeletedByProductId(QString productId);
    // The same on the worker, inside the caller's transaction.
    static void markSpecificationDeletedByProductId(sql::Connection& c, const QString& productId);
    // Insert, or update the stored line. Already running when returned: the caller may drop
    // the task or wait for it.
    QCoro::Task<void> upsertSpecification(specification_info line);
};
