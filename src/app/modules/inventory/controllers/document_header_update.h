#pragma once

#include "app/utils/inventory_records/document_records.h"
#include "platform/state/bound_task.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

// The header edit of a stored document, as every screen that edits one ends it: the engine
// prepares the new document and status rows, the user is asked "Do you want to update this
// document?", and on a yes both are written. Refusals and failures are shown to the user
// (`failed` for a failure); `stored` runs after the write. Nothing reaches a screen whose
// `owner` is gone.
namespace DocumentHeaderUpdate {

QCoro::Task<void> run(QString docId, DocumentData data, rx::Owner owner, QString failed, std::function<void()> stored);

// What a screen controller does once its edit is stored: closes its screen, starts the upload
// and says `updated`.
template <class Controller>
std::function<void()> closeAndUpload(std::weak_ptr<Controller> weak, QString updated)
{
    return [weak, updated] {
        if (const auto controller = weak.lock()) {
            controller->closeScreen();
            controller->startInventoryPush();
            controller->showMessage(updated);
        }
    };
}

// The header edit of a screen controller, which on a stored edit closes its screen, starts the
// upload and says `updated`.
template <class Controller>
QCoro::Task<void> runFor(std::weak_ptr<Controller> weak, QString docId, DocumentData data, QString failed,
                         QString updated)
{
    QCoro::Task<void> update = run(std::move(docId), std::move(data), rx::Owner(weak), std::move(failed),
                                   closeAndUpload(weak, std::move(updated)));
    co_await std::move(update);
}

} // namespace DocumentHeaderUpdate
