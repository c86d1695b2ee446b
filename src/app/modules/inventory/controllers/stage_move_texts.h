/*
 * Holds the shared messages as inline constants, so each is one object however many sources
 * include the header, and builds the one text that depends on a stage in a function.
 */
#pragma once

#include <QString>

// What the stage-move screens tell the user, where both say the same.
namespace StageMoveTexts {

inline const QString batchNotFound = QStringLiteral("Batch number not found");
inline const QString noStatus = QStringLiteral("No status found for this batch");
inline const QString purchaseOnSale = QStringLiteral("Purchase product can't be moved to other stages");
inline const QString saleOnPurchase = QStringLiteral("Sale product can't be moved to other stages");
inline const QString lookupFailed = QStringLiteral("Error while fetching inventory");
inline const QString saved = QStringLiteral("Status updated successfully");
inline const QString saveFailed = QStringLiteral("Failed to save\nNothing was written, please try again");
// The name is joined at the end as given, so callers pass the displayed name.
inline QString noRight(const QString& stageName)
{
    return QStringLiteral("You do not have the right to move stock to ") + stageName;
}

} // namespace StageMoveTexts
