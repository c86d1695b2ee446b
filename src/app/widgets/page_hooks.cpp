/*
 * Keeps one replaceable opener for each of two screens, so that callers need not know the module
 * that provides them. Setting an opener replaces the one before; an empty one brings the fallback
 * back.
 */
#include "page_hooks.h"

#include "app/widgets/drawer_targets.h"

namespace PageHooks {
namespace {

BatchUpdateOpener& batchUpdate()
{
    // Created on first use, so an opener can be installed even during static initialisation.
    static BatchUpdateOpener opener;
    return opener;
}

ProductDetailsOpener& productDetails()
{
    static ProductDetailsOpener opener;
    return opener;
}

} // namespace

void setBatchUpdateOpener(BatchUpdateOpener opener)
{
    batchUpdate() = std::move(opener);
}

void setProductDetailsOpener(ProductDetailsOpener opener)
{
    productDetails() = std::move(opener);
}

void openBatchUpdate(StageType type, const QString& batchNo, std::optional<Stages> fromStage)
{
    // The fallback page gets only its title; the stage type, batch number and from-stage are
    // dropped.
    if (batchUpdate())
        batchUpdate()(type, batchNo, fromStage);
    else
        DrawerTargets::openPage(QStringLiteral("Update Inventory Batch"));
}

void openProductDetails(const QString& productId)
{
    if (productDetails())
        productDetails()(productId);
    else
        DrawerTargets::openDialog(QStringLiteral("Product Details"));
}

} // namespace PageHooks
