/*
 * Reads, saves and deletes products in the local database and tells listeners about saves and
 * deletions. Reads and writes of the one table go through the Products alias, while work that
 * needs several statements is a function or lambda handed to the database object's run or
 * transaction together with the connection. A notification follows the awaited write, so a write
 * that throws is not announced. The two transaction methods carry the product's specification
 * lines, bill-of-material lines and images along with it, and tell the image watches only when
 * image rows were part of the work.
 */
#include "product_db.h"

#include "app/database/models/image_db.h"
#include "app/database/models/product_schema_db.h"
#include "app/database/models/specification_db.h"
#include "app/database/models/table_access.h"
#include "app/domain/record_codes.h"
#include "app/domain/log_categories.h"

#include <QDebug>

#include <exception>

namespace {

using Products = TableAccess<product_info>;
constexpr ListenerTables table = ListenerTables::product_info;

// Leaves one placeholder open, so a query built on it must bind the type's index.
const QString ofType = QStringLiteral("\"type\" = ?");
const QString enabled = QStringLiteral("\"enabled\" = 1");

// The order text is joined into the SQL as it stands, so it must be a literal from the code and
// not a value. The result has one placeholder, for the type.
QString liveEnabledOfType(const char* order)
{
    return ofType + QLatin1String(" AND ") + SyncState::live + QLatin1String(" AND ") + enabled
        + QLatin1String(" ORDER BY ") + QLatin1String(order);
}

// Looks at rows of both types and in whatever state, so a code held by a disabled product, or by
// one marked deleted but still stored, counts as taken.
bool codeStored(sql::Connection& c, const QString& code)
{
    return c.queryValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"product_info\" WHERE \"code\" = ?)"), {code})
        .toBool();
}

// Runs on the worker: the successor of the newest product's code (or the type's first code),
// counted on while another product holds it, so the unique code never refuses the proposal.
QString nextFreeCode(sql::Connection& c, int type)
{
    // Newest is judged by product_date alone; disabled products and those marked deleted are
    // considered too.
    const QList<product_info> newest =
        c.select<product_info>(ofType + QLatin1String(" ORDER BY \"product_date\" DESC LIMIT 1"), {type});
    QString code = newest.isEmpty()
        ? (type == enumIndex(ProductType::sales) ? QStringLiteral("S_001") : QStringLiteral("P_001"))
        : RecordCodes::generateNextNumber(newest.first().code);
    // If the successor is S_005 and S_005 and S_006 are both stored, the loop asks for one more.
    // An empty code ends it and is returned as it is, so a caller can receive no proposal.
    while (!code.isEmpty() && codeStored(c, code))
        code = RecordCodes::generateNextNumber(code);
    return code;
}

QList<product_info> recentProducts(sql::Connection& c, int type)
{
    // The inner joins leave out a batch whose document or product row is not there, and a batch
    // without a status row. Only the product's columns are selected, which is what fromRow needs
    // below. The limit counts joined rows, before repeats are dropped.
    const QList<sql::SqlRow> rows = c.query(
        QStringLiteral("SELECT \"product_info\".* FROM \"inventory_info\" "
                       "INNER JOIN \"inventory_doc_info\" ON \"inventory_doc_info\".\"id\" = "
                       "\"inventory_info\".\"inventory_doc_id\" "
                       "INNER JOIN \"inventory_status_info\" ON \"inventory_status_info\".\"inventory_id\" = "
                       "\"inventory_info\".\"id\" "
                       "INNER JOIN \"product_info\" ON \"product_info\".\"id\" = \"inventory_info\".\"product_id\" "
                       "WHERE \"inventory_info\".\"action\" < 3 AND \"product_info\".\"enabled\" = 1 AND "
                       "\"product_info\".\"type\" = ? "
                       "ORDER BY \"inventory_status_info\".\"date\" DESC LIMIT 10"),
        {type});
    // Ten status rows, each product listed once at the place of its newest one.
    QList<product_info> products;
    for (const sql::SqlRow& row : rows) {
        const product_info product = sql::fromRow<product_info>(row);
        // Moves of products A, A, B, A come out as A, B. Rows of one product hold the same values
        // here, because the query selects nothing from the status or batch.
        if (!products.contains(product))
            products.append(product);
    }
    return products;
}

bool productInUse(sql::Connection& c, const QString& productId)
{
    // Only the component column counts: the lines a sale product owns do not by themselves make it
    // used.
    const bool component =
        c.queryValue(
             QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"product_schema_info\" WHERE \"purchase_product\" = ?)"),
             {productId})
            .toBool();
    const bool batched =
        c.queryValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"inventory_info\" WHERE \"product_id\" = ?)"),
                     {productId})
            .toBool();
    return component || batched;
}

} // namespace

ProductDB& ProductDB::instance()
{
    static ProductDB object;
    return object;
}

QCoro::Task<std::optional<product_info>> ProductDB::getProductsById(QString id)
{
    return Products::byId(id);
}

// For code that already holds the connection, such as a step inside a transaction, which then
// reads its own earlier writes.
std::optional<product_info> ProductDB::getProductsById(sql::Connection& c, const QString& id)
{
    return Products::byId(c, id);
}

QCoro::Task<QList<product_info>> ProductDB::getProductByType(ProductType type)
{
    return Products::rows(liveEnabledOfType("\"product_date\" DESC"), {enumIndex(type)});
}

QCoro::Task<QList<product_info>> ProductDB::getRecentProductByType(ProductType type)
{
    // This method returns the task without awaiting it, so the lambda may run after the parameters
    // are gone; it therefore captures a copy.
    const int index = enumIndex(type);
    return InventoryAppDatabase::instance().run([index](sql::Connection& c) { return recentProducts(c, index); });
}

QCoro::Task<QList<product_info>> ProductDB::getAllProducts()
{
    return Products::rows(SyncState::live + QLatin1String(" ORDER BY \"name\" ASC"));
}

QCoro::Task<QList<product_info>> ProductDB::getProductPurchases()
{
    return Products::rows(liveEnabledOfType("\"product_date\" ASC"), {enumIndex(ProductType::purchase)});
}

QCoro::Task<QList<product_info>> ProductDB::getUnSyncedProducts()
{
    return Products::pending();
}

QCoro::Task<bool> ProductDB::isCategoryUsed(QString categoryId)
{
    // The enabled flag is not part of the test, so a disabled product still holds its category.
    return Products::exists(QStringLiteral("\"category_id\" = ? AND \"action\" <> 3"), {categoryId});
}

QCoro::Task<bool> ProductDB::isProductInUsed(QString productId)
{
    return InventoryAppDatabase::instance().run([productId](sql::Connection& c) { return productInUse(c, productId); });
}

QCoro::Task<QString> ProductDB::genrateProductCode(ProductType type)
{
    const int index = enumIndex(type);
    return InventoryAppDatabase::instance().run([index](sql::Connection& c) { return nextFreeCode(c, index); });
}

QCoro::Task<ActionTypes> ProductDB::_getProductAction(QString id)
{
    return Products::action(id);
}

// Turns a failure of writeProduct into a warning and -1. Only std::exception is caught; anything
// else still reaches the caller.
QCoro::Task<int> ProductDB::upsertProduct(product_info row)
{
    try {
        const auto written = co_await writeProduct(row);
        co_return int(written);
    } catch (const std::exception& error) {
        qCWarning(lcDatabase).noquote() << "The product" << row.id << "was not stored:" << error.what();
    }
    co_return -1;
}

QCoro::Task<qint64> ProductDB::writeProduct(product_info row)
{
    const qint64 rowid = co_await Products::upsert(row);
    // Reached only when the upsert did not throw, so listeners hear of stored rows alone.
    Products::notify(table, row.id, ListenerEvents::upsert, row);
    co_return rowid;
}

QCoro::Task<void> ProductDB::storeProductsFromServer(QList<product_info> rows)
{
    // The rows announced are those reported back as written, not those passed in, so a row that
    // was left alone causes no event.
    const QList<product_info> written = co_await Products::storeFromServer(rows);
    Products::notifyEach(table, written, ListenerEvents::upsert);
}

QCoro::Task<void> ProductDB::markProductDeleted(QString id)
{
    co_await Products::markDeleted(id);
    Products::notify(table, id, ListenerEvents::delete_);
}

QCoro::Task<bool> ProductDB::productTransaction(product_info product, QList<specification_info> specifications,
                                                QList<product_schema_info> lines, QStringList removedSpecificationIds,
                                                QStringList removedLineIds, QList<image_info> images,
                                                QStringList removedImageIds)
{
    // The worker's lambda captures by reference: the parameters live in this frame until the
    // await ends.
    auto save = [&](sql::Connection& c) {
        c.upsert(product);
        for (const specification_info& specification : std::as_const(specifications))
            c.upsert(specification);
        for (const product_schema_info& line : std::as_const(lines))
            c.upsert(line);
        // Removals come after the upserts, so an id that stands in both a saved list and its
        // removed list ends up deleted.
        for (const QString& id : std::as_const(removedSpecificationIds))
            SyncState::markDeleted<specification_info>(c, id);
        for (const QString& id : std::as_const(removedLineIds))
            SyncState::markDeleted<product_schema_info>(c, id);
        for (const image_info& image : std::as_const(images))
            c.upsert(image);
        for (const QString& id : std::as_const(removedImageIds))
            SyncState::markDeleted<image_info>(c, id);
    };
    // A failure is thrown from here and skips both announcements and the return, so a caller that
    // gets a result gets true.
    co_await InventoryAppDatabase::instance().transaction(save);
    Products::notify(table, product.id, ListenerEvents::upsert, product);
    // The open image watches follow the image table.
    if (!images.isEmpty() || !removedImageIds.isEmpty())
        Q_EMIT ImageDB::instance().tableWritten();
    co_return true;
}

QCoro::Task<void> ProductDB::deleteProductTransaction(QString productId)
{
    // Set by the lambda on the worker and read here only after the await, when the worker has
    // finished with it.
    bool imagesRemoved = false;
    auto remove = [&](sql::Connection& c) {
        // A product the server never saw goes with its images: nothing could ever upload them.
        imagesRemoved = SyncState::get<product_info>(c, productId) == ActionTypes::create;
        if (imagesRemoved)
            SyncState::markDeletedWhere<image_info>(c, QStringLiteral("\"product_id\" = ?"), {productId});
        // Has to follow the state check above: a product in state create is removed by this call,
        // and its state would be gone with it.
        SyncState::markDeleted<product_info>(c, productId);
        // These overloads take the open connection and so belong to the same transaction: the
        // product and its lines are marked together or not at all.
        SpecificationDB::markSpecificationDeletedByProductId(c, productId);
        ProductSchemaDB::markProductSchemaDeletedByProductId(c, productId);
    };
    co_await InventoryAppDatabase::instance().transaction(remove);
    // Told once the deletion has committed, so a rolled-back one announces nothing.
    Products::notify(table, productId, ListenerEvents::delete_);
    // The images of an uploaded product were not touched, so their watches have nothing new to
    // read.
    if (imagesRemoved)
        Q_EMIT ImageDB::instance().tableWritten();
}
