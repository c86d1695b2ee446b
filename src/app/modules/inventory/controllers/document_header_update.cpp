/*
 * Takes a header edit from its preparation through the question to the write. The coroutine ends
 * once the question is handed to the prompts, so the answer and the write happen later, in
 * callbacks that carry their own copies of the prepared document and status rows. The owner is
 * checked after the preparation and again on the answer, before anything is shown or written for
 * it.
 */
#include "document_header_update.h"

#include "app/database/models/inventory_db.h"
#include "app/utils/document_manager.h"
#include "platform/navigation/navigator.h"
#include "platform/sql/store_problem.h"

#include "app/domain/log_categories.h"

#include <QDebug>

namespace DocumentHeaderUpdate {

namespace {

void show(const QString& message)
{
    nav::Navigator::instance().prompts().showMessage(message);
}

} // namespace

QCoro::Task<void> run(QString docId, DocumentData data, rx::Owner owner, QString failed, std::function<void()> stored)
{
    UpdateDocumentResponse prepared;
    DocumentManager engine;
    try {
        prepared = co_await engine.prepareUpdateInvetoryWithDocument(docId, data);
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "prepare document edit:" << error.what();
        // A throw leaves the response as created, without status rows, so it falls into the
        // refusal below, which shows this text.
        prepared.message = sql::storeProblemOr(error, failed);
    }
    if (!owner.alive())
        co_return;
    if (!prepared.success || !prepared.doc || prepared.statuses.isEmpty()) {
        show(prepared.message);
        co_return;
    }
    nav::Navigator::instance().prompts().confirm(
        QStringLiteral("Document"), QStringLiteral("Do you want to update this document?"),
        [owner, failed, stored, doc = *prepared.doc, statuses = prepared.statuses](bool yes) {
            // The answer can come after the screen has closed; a yes then writes nothing.
            if (!yes || !owner.alive())
                return;
            (void)rx::runThenCallback(
                InventoryDB::instance().updateDocument(doc, statuses), owner,
                [failed, stored](bool written) {
                    if (written)
                        stored();
                    else
                        show(failed);
                },
                [owner, failed](const std::exception& error) {
                    qCWarning(lcInventory).noquote() << "update document:" << error.what();
                    if (owner.alive())
                        show(sql::storeProblemOr(error, failed));
                });
        });
}

} // namespace DocumentHeaderUpdate
