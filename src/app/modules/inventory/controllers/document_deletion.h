#pragma once

#include "app/database/schema/inventory_doc_info.h"
#include "app/domain/inventory_stage_manager.h"
#include "app/widgets/screen_requests.h"

#include <QCoroTask>
#include <QString>
#include <optional>

// Deleting a stock document, free of any screen: the check that keeps a document whose batches
// fed a production, the delete itself, and the pieces that a deleted dispatch or return document
// leaves in its stage, which the user is then offered to move.
namespace DocumentDeletion {

inline const QString usedAsBillOfMaterial =
    QStringLiteral("This inventory is used in Bill of Material. You cannot delete this inventory.");
inline const QString confirmTitle = QStringLiteral("Inventory");
inline const QString confirmText = QStringLiteral("Do you want to delete this inventory?");
inline const QString failed = QStringLiteral("The document could not be deleted.\nPlease try again.");
inline const QString returnTitle = QStringLiteral("Return Inventory");
inline const QString returnText = QStringLiteral("There are few batch items in dispatched stage for this deleted "
                                                 "document. Do you want to move them to return stage?");
inline const QString moveTitle = QStringLiteral("Inventory Update");
inline const QString moveText =
    QStringLiteral("There are few batch items in returned stage for this deleted document. Do you want to move them?");

// Whether a production consumed pieces of one of the document's live batches.
QCoro::Task<bool> isUsedAsBillOfMaterial(QString docId);

// Deletes the document with its batches, their status rows and specifications, giving back what
// their productions consumed (all of it or nothing), then starts the inventory push without
// waiting for it. A failure reaches the caller; nothing is deleted then.
QCoro::Task<void> deleteDocument(QString docId);

// The stage whose pieces a deleted document of this kind leaves behind: dispatch for an
// outward document, return for a return document; none for the others.
std::optional<Stages> stageLeftBehind(DocTypes type);

// Of the pieces the document's `details` list, those whose batch is still live and whose newest
// stage is still the one the document gave them, per batch number in the order found. Empty for
// a kind that leaves nothing behind, a document without details, and details that cannot be
// read or name a piece beyond the batch's newest status row.
QCoro::Task<BatchSeqList> piecesLeftBehind(inventory_doc_info document);

// The screen that moves such pieces on: the return of dispatched pieces, the batch update of
// returned ones, already holding the pieces.
std::optional<StageMoveRequest> returnOfDispatched(const inventory_doc_info& document, const BatchSeqList& pieces);
std::optional<BatchUpdateRequest> updateOfReturned(const inventory_doc_info& document, const BatchSeqList& pieces);

} // namespace DocumentDeletion
