#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

// A deletion the server holds of a record here, by whichever path it arrives (a pulled page, the
// deletion pull, a realtime event): taken (the row removed through the table's own removal), or
// refused while this device's work not yet sent still uses the record (KeptDeletions). A refused
// deletion is undone on the server when the signed-in user holds the right it needs (the server
// lets only a user who may delete change `isdeleted`); otherwise the record stays on this device
// only. The user is told either way, naming the record. A kept batch brings back the rows of it
// the server holds deleted that this device never held, so that its document is kept whole.
namespace PulledDeletions {

// `updated` is the server's stamp of the deleted copy.
QCoro::Task<void> take(QString collection, QString id, QString updated,
                       std::function<QCoro::Task<void>(QString)> remove);

// Whether this device's deletion of `id`, about to be sent, goes: not when live rows here now
// name the record (KeptDeletions::withdrawDeletion); the user is told so, and open screens
// hear of the record again.
QCoro::Task<bool> mayBeSent(QString collection, QString id);

// Open screens show the record, whose deletion made here does not go after all, again; a
// document with its batches' stock.
void announceBroughtBack(const QString& collection, const QString& id);

// A production document that stays after all keeps the material its productions took: the
// give-backs its deletion wrote are taken back (TakenGiveBacks), sent deleted when the user may
// restore stock documents, else from this device only. Runs when a production's deletion is
// kept and after every page of status rows pulled; a document whose deletion this device
// withdraws takes its give-backs back as it comes back (KeptDeletions::bringBackDocument).
QCoro::Task<void> takeBackGiveBacks();

// What the user is told of a kept record, `record` as the user knows it.
QString keptMessage(const QString& record, const QString& collection, bool restored);

} // namespace PulledDeletions
