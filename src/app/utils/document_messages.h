#pragma once

#include "app/domain/inventory_records/piece_arrays.h"

#include <QString>

// What the inventory engine tells the user when it refuses or prepares a document or a move.
namespace DocumentMessages {

inline const QString noProducts = QStringLiteral("Please add products\nAdd products to continue");
inline const QString noDocumentNumber = QStringLiteral("Please enter document number");
inline const QString dateInFuture = QStringLiteral("Document date should not be greater than today");
inline const QString noPurchaseDepartment =
    QStringLiteral("No purchase department found\nPlease add purchase department to continue");
inline const QString noSaleDepartment =
    QStringLiteral("No sale department found\nPlease add sale department to continue");
inline const QString noBoMDepartment =
    QStringLiteral("No Sale supported department found\nPlease add BoM supported department to continue");
inline const QString quantityBelowOne = QStringLiteral("Quantity should be greater than 0");
inline const QString quantityAboveMax =
    QStringLiteral("Quantity should not be greater than %1").arg(PieceArrays::maxPieces);
inline const QString documentPrepared = QStringLiteral("Inventory prepared successfully for internal document");

inline const QString noInventoryForUpdate = QStringLiteral("No inventory found for stock update");
inline const QString unableToUpdate = QStringLiteral("Unable to update inventory status");
inline const QString noStatusForUpdate = QStringLiteral("No inventory status found for stock update");
inline const QString noBillOfMaterials = QStringLiteral("No Bill of Materials found for stock update");
inline const QString stockUpdatePrepared = QStringLiteral("Inventory prepared successfully for stock update");
inline const QString noDocumentData = QStringLiteral("No data found for this document");

inline QString selectBatchFor(const QString& productName)
{
    return QStringLiteral("Please select batch for ") + productName + QStringLiteral(" product");
}
inline QString batchExists(const QString& batchNo)
{
    return QStringLiteral("Batch number ") + batchNo + QStringLiteral(" already exist");
}
inline QString enterBatchFor(const QString& productName)
{
    return QStringLiteral("Please enter batch number for ") + productName + QStringLiteral(" product");
}
inline QString invalidMeasureFor(const QString& productName)
{
    return QStringLiteral("Please enter a valid measure for ") + productName + QStringLiteral(" product");
}
// A measure that is not zero but rounds to nothing in the unit it is stored in.
inline QString measureTooSmallFor(const QString& productName, const QString& defaultUnitName)
{
    return QStringLiteral("Measure of ") + productName
        + QStringLiteral(" product is too small\nIt would be stored as 0.00 ") + defaultUnitName;
}
inline QString noStatusForBatch(const QString& batchNo)
{
    return QStringLiteral("No inventory status found for batch ") + batchNo;
}
inline QString notEnoughFor(const QString& componentName)
{
    return QStringLiteral("Required quantity is greater than available quantity for ") + componentName;
}
// A back-dated consumption that the batch's later rows cannot give any more.
inline QString notEnoughLaterFor(const QString& batchNo, const QString& componentName)
{
    return QStringLiteral("Batch ") + batchNo + QStringLiteral(" has not enough left after this date for ")
        + componentName + QStringLiteral("\nPlease select another batch");
}
// A header edit that would move a document's rows past a later change of one of its batches.
inline QString dateAfterLaterUpdate(const QString& batchNo)
{
    return QStringLiteral("Batch ") + batchNo
        + QStringLiteral(" was updated after the document date\nPlease choose an earlier date");
}
// The same for a date moved back past an earlier change of one of its batches.
inline QString dateBeforeEarlierUpdate(const QString& batchNo)
{
    return QStringLiteral("Batch ") + batchNo
        + QStringLiteral(" was updated before this document\nPlease choose a later date");
}
// The bill-of-material selection's Save with a line left without a batch.
inline QString selectBatchForLine(const QString& componentName)
{
    return QStringLiteral("Please select batch for ") + componentName;
}

} // namespace DocumentMessages
