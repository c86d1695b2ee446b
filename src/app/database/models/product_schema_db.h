#pragma once

#include "app/database/schema/product_schema_info.h"
#include "app/domain/constants.h"
#include "platform/sql/connection.h"

#include <QCoroTask>

#include <optional>

// The bill-of-material lines of sale products. No write here is announced to listeners (a
// product's save announces its product row).
class ProductSchemaDB {
public:
    static ProductSchemaDB& instance();

    // The sale product's live lines, in no set order.
    QCoro::Task<QList<product_schema_info>> getProductSchema(QString saleProductId);
    // The same read, once.
    QCoro::Task<QList<product_schema_info>> watchProductSchema(QString saleProductId);
    // Only while live.
    QCoro::Task<std::optional<product_schema_info>> getProductSchemaById(QString id);
    QCoro::Task<void> upsertProductSchema(product_schema_info line);
    QCoro::Task<void> markDeleteProductSchema(QString id);
    // Every line owned by the sale product (not those naming it as a component): removed when
    // never uploaded, else state delete.
    QCoro::Task<void> markProductSchemaDeletedByProductId(QString saleProductId);
    // The same on the worker, inside the caller's transaction.
    static void markProductSchemaDeletedByProductId(sql::Connection& c, const QString& saleProductId);
    QCoro::Task<ActionTypes> _getProductSchema(QString id);
};
