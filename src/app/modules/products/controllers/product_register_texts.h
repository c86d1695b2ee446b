/*
 * Holds the fixed English texts and one composed title that the product screens show, so the
 * wording lives in one place and the controllers refer to it by name. The constants are inline, so
 * each source file that includes the header shares the same string objects instead of getting
 * copies of its own.
 */
#pragma once

#include <QString>

// The words of the product register, the product details and the product batch list.
namespace ProductRegisterTexts {

inline const QString pageTitle = QStringLiteral("Products");
inline const QString searchHint = QStringLiteral("Search Products");
inline const QString addProducts = QStringLiteral("Add Products");
inline const QString noProducts = QStringLiteral("No Products Found");
inline const QString noCategory = QStringLiteral("No Category");

inline const QString detailsTitle = QStringLiteral("Product Details");
inline const QString specificationsTitle = QStringLiteral("Product Specifications");
inline const QString inventoryTitle = QStringLiteral("Inventory Status");
inline const QString billOfMaterialTitle = QStringLiteral("Bill of Material");
inline const QString noSpecifications = QStringLiteral("No specifications added");
inline const QString noInventory = QStringLiteral("No inventory added");
inline const QString noBillOfMaterial = QStringLiteral("No Bill of Material added");

inline const QString deleteTitle = QStringLiteral("Product");
inline const QString deleteQuestion = QStringLiteral("Do you want to delete this Product");
inline const QString inUse = QStringLiteral("Product is already in use, cannot delete!");
// Serves two failures: the in-use check that cannot be read and the delete that fails. In both
// cases the product is still there.
inline const QString deleteFailed = QStringLiteral("Product could not be deleted\nPlease try again");

// Puts the name in brackets as it is given: "Bolt" becomes "Product Inventories (Bolt)".
inline QString inventoriesTitle(const QString& productName)
{
    return QStringLiteral("Product Inventories (") + productName + QLatin1Char(')');
}

} // namespace ProductRegisterTexts
