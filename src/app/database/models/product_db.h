#pragma once

#include "app/database/schema/image_info.h"
#include "app/database/schema/product_info.h"
#include "app/database/schema/product_schema_info.h"
#include "app/database/schema/specification_info.h"
#include "app/domain/constants.h"
#include "platform/sql/connection.h"

#include <QCoroTask>

#include <optional>

// The catalogue of purchase materials and sale products. Saves and deletions are announced to
// the listeners of product_info; state changes and removals by id are not.
class ProductDB {
public:
    static ProductDB& instance();

    // Whatever its state, enabled or not.
    QCoro::Task<std::optional<product_info>> getProductsById(QString id);
    static std::optional<product_info> getProductsById(sql::Connection& c, const QString& id);
    // Live, enabled products of the type, newest save first.
    QCoro::Task<QList<product_info>> getProductByType(ProductType type);
    // Live, enabled products of the type with the newest stock moves, each once, newest first.
    // Ten status rows are looked at, so a product with several of them leaves fewer places.
    QCoro::Task<QList<product_info>> getRecentProductByType(ProductType type);
    // Live products of both types, disabled ones included, by name in byte order.
    QCoro::Task<QList<product_info>> getAllProducts();
    // Live, enabled purchase materials, oldest save first.
    QCoro::Task<QList<product_info>> getProductPurchases();
    QCoro::Task<QList<product_info>> getUnSyncedProducts();
    // Whether a product not marked deleted has this category.
    QCoro::Task<bool> isCategoryUsed(QString categoryId);
    // Whether the product is a component of a bill of material or has a batch, deleted lines
    // and batches included.
    QCoro::Task<bool> isProductInUsed(QString productId);
    // The code proposed for a new product of the type: the successor of the newest product's
    // code, counted on past codes already stored.
    QCoro::Task<QString> genrateProductCode(ProductType type);
    QCoro::Task<ActionTypes> _getProductAction(QString id);

    // Insert, or update the columns the row carries (an empty optional keeps the stored value);
    // then notify upsert. A refused write is printed and answers -1, notifying nobody.
    QCoro::Task<int> upsertProduct(product_info row);
    // The same write and notification for a caller that must know why it failed: the failure
    // passes on. Gives the engine's last inserted row number.
    QCoro::Task<qint64> writeProduct(product_info row);
    // Rows from the server, as TableAccess::storeFromServer writes them (a row waiting for upload
    // stays; one whose code another product holds is refused); then upsert per row written.
    QCoro::Task<void> storeProductsFromServer(QList<product_info> rows);
    // A never-uploaded row is removed, any other gets state delete; delete is notified always,
    // also when no row has the id.
    QCoro::Task<void> markProductDeleted(QString id);

    // The editor's save in one transaction: the product, its specification lines and
    // bill-of-material lines upserted in list order, then the removed lines marked deleted.
    // Notifies upsert of the product once committed; a failure undoes everything and reaches
    // the caller. The editor's new images and the images it removed go in the same transaction.
    QCoro::Task<bool> productTransaction(product_info product, QList<specification_info> specifications,
                                         QList<product_schema_info> lines, QStringList removedSpecificationIds,
                                         QStringList removedLineIds, QList<image_info> images = {},
                                         QStringList removedImageIds = {});
    // The register's delete in one transaction: the product marked deleted with its
    // specification lines and the bill-of-material lines it owns. The images of a product never
    // uploaded are marked deleted too; those of an uploaded one stay.
    QCoro::Task<void> deleteProductTransaction(QString productId);

private:
    ProductDB() = default;
};
