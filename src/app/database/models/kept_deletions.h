#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace sql {
class Connection;
}

// A record a colleague deleted while this device's work not yet sent still uses it: a customer
// its waiting documents name, a product its waiting batches or bill-of-material lines name, a
// document whose batches this device moved, dispatched or consumed from meanwhile. Its pulled
// deletion is not taken: the record stays, and when the user may restore it, it is sent again
// un-deleted, so that nothing this device did points at nothing, here or anywhere. A document is
// kept whole: its batches, their status rows and specifications stay with it (a device deletes
// those only with their document). So is a product: its specifications and bill-of-material
// lines, which its deletion took with it (its pictures are files of its own server record, which
// a deletion leaves there).
//
// Each kept record is noted (collection, id) with the server's stamp of the deleted copy, and the
// note stays while the record does: the same copy pulled again is kept again without a word, and
// the deletions of the rows a kept document holds, which arrive after its own by any path and at
// any time, are known by it; those of a kept product's specifications and lines, until it is
// restored for everyone. A later deletion (another copy) is decided afresh; taken, once
// nothing here uses the record, it drops the note.
namespace KeptDeletions {

// Made at every open when missing.
void createTable(sql::Connection& c);

struct Decision {
    bool keep = false;
    // How the user knows the record ("The customer "Acme""), when they are to be told now: the
    // first time it is kept, and only for the record the user knows (not for the rows a kept
    // document holds).
    QString tell;
};

// Whether deletions of the collection's records are ever refused.
bool applies(const QString& collection);

// Decides on the server's deletion of the record `id` of `collection`, its copy stamped `updated`
// (kept only while it is here and not deleted here). Kept, it is noted and, with `restore`, waits
// to be sent un-deleted; not kept, any note of it goes and the caller removes the row.
Decision decide(sql::Connection& c, const QString& collection, const QString& id, const QString& updated,
                bool restore);

// The other way round: a deletion made here, waiting to be sent, of a record that live rows here
// now name is not sent, and the record is live again here, as it still is on the server: a
// customer or product a colleague's document or batch pulled meanwhile names; a document on whose
// batches a colleague's work has arrived since, by pull or realtime (a status row, a batch
// specification, a dispatch or return note naming one of them), which comes back whole
// (bringBackDocument).
struct Withdrawal {
    QString record; // how the user knows it; empty when the deletion may go
    QStringList notices; // what the batches brought back told when folded again
};
Withdrawal withdrawDeletion(sql::Connection& c, const QString& collection, const QString& id);

// The one place a document this device deleted comes back live here: the document, its batches,
// their status rows and specifications its deletion marked, each in the state it held before
// (StatesBeforeDeletion: an edit not yet sent is sent still), and the batches folded again, so
// their stock is what their rows now hold (a colleague's rows stored meanwhile read on top of
// them). Gives the notices of the folds. Every step that must follow a document back belongs here.
QStringList bringBackDocument(sql::Connection& c, const QString& documentId);

// A deletion made here of the record `id` of `collection` does not go: the record and what its
// deletion took with it (a document's batches and their rows, a product's specifications and
// bill-of-material lines) come back as they were here. Serves the withdrawn deletions and those
// that yield to a colleague's newer copy of the record; a record the server's copy replaced
// already stays as it is. Gives the notices of the folds.
QStringList bringBack(sql::Connection& c, const QString& collection, const QString& id);

// Of the records `ids` of `collection`, those this device deleted and whose deletion waits to be
// sent, when the collection's deletions take other rows with them (documents, products); none
// for any other collection.
QStringList deletingAmong(sql::Connection& c, const QString& collection, const QStringList& ids);

// The kept records of `collection` that wait to be sent un-deleted.
QSet<QString> toRestore(sql::Connection& c, const QString& collection);
// The server holds `id` un-deleted again.
void restored(sql::Connection& c, const QString& collection, const QString& id);

} // namespace KeptDeletions
