#include "kept_deletions.h"

#include "app/database/models/states_before_deletion.h"
#include "app/database/models/status_row_fold.h"
#include "app/database/models/taken_give_backs.h"
#include "app/domain/constants.h"
#include "platform/sql/connection.h"
#include "platform/sql/json_list.h"

#include <QHash>

namespace KeptDeletions {

namespace {

// Waiting for upload, and not a deletion.
const QString waiting = QStringLiteral("IN (1, 2)");

// The `restore` of a note: sent un-deleted, waiting to be sent, kept on this device only. Older
// versions wrote 0 also for a record kept here only; read as sent, such a note keeps no
// deletion of a product's parts, as those versions did not.
enum Restore { sent = 0, toSend = 1, hereOnly = 2 };

// The batch `b` holds work this device has not sent: its own edit, a status row, a specification.
QString batchInUse(const QString& b)
{
    return QStringLiteral("(%1.action %2 OR EXISTS (SELECT 1 FROM inventory_status_info s WHERE s.inventory_id = %1.id "
                          "AND s.action %2) OR EXISTS (SELECT 1 FROM batch_specification_info p WHERE p.inventory_id "
                          "= %1.id AND p.action %2))")
        .arg(b, waiting);
}

// The document `d` has a live batch in use.
QString documentInUse(const QString& d)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM inventory_info b WHERE b.inventory_doc_id = %1.id AND b.action < 3 "
                          "AND %2)")
        .arg(d, batchInUse(QStringLiteral("b")));
}

// How the user knows the document `r`.
const QString documentNamed = QStringLiteral("'The document \"' || coalesce(r.dc_no, r.invoice_no, r.id) || '\"'");

struct Rule {
    QString table;
    // Selects, for the live row ?1, how the user knows it, when it is in use; no row when not.
    // An empty name: kept without a word (a row a kept document holds).
    QString inUse;
};

// The rule of each collection that has one; a deletion of any other is always taken.
const QHash<QString, Rule>& rules()
{
    static const QHash<QString, Rule> all{
        {QStringLiteral("client_info"),
         {QStringLiteral("client_info"),
          QStringLiteral("SELECT 'The customer \"' || r.name || '\"' FROM client_info r WHERE r.id = ?1 AND "
                         "EXISTS (SELECT 1 FROM inventory_doc_info d WHERE d.client_id = r.id AND d.action < 3 AND "
                         "(d.action %1 OR %2))")
              .arg(waiting, documentInUse(QStringLiteral("d")))}},
        {QStringLiteral("product_info"),
         {QStringLiteral("product_info"),
          QStringLiteral("SELECT 'The product \"' || r.name || '\" (' || r.code || ')' FROM product_info r WHERE "
                         "r.id = ?1 AND (EXISTS (SELECT 1 FROM inventory_info b WHERE b.product_id = r.id AND "
                         "b.action < 3 AND %1) OR EXISTS (SELECT 1 FROM product_schema_info m WHERE m.action %2 AND "
                         "(m.sale_product = r.id OR m.purchase_product = r.id)))")
              .arg(batchInUse(QStringLiteral("b")), waiting)}},
        {QStringLiteral("inventory_doc_info"),
         {QStringLiteral("inventory_doc_info"),
          QStringLiteral("SELECT %1 FROM inventory_doc_info r WHERE r.id = ?1 AND %2")
              .arg(documentNamed, documentInUse(QStringLiteral("r")))}},
        // A batch of a kept document stays with it; one whose document is not here is known by its
        // own work.
        {QStringLiteral("inventory_info"),
         {QStringLiteral("inventory_info"),
          QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM kept_deletions k WHERE k.collection = "
                         "'inventory_doc_info' AND k.id = r.inventory_doc_id) THEN '' ELSE 'The batch \"' || "
                         "r.batch_no || '\"' END FROM inventory_info r WHERE r.id = ?1 AND (EXISTS (SELECT 1 FROM "
                         "kept_deletions k WHERE k.collection = 'inventory_doc_info' AND k.id = r.inventory_doc_id) "
                         "OR %1)")
              .arg(batchInUse(QStringLiteral("r")))}},
        // A product's deletion takes its specifications and bill of material with it: kept with
        // the product while it waits to be restored or stays here only. Once it is restored for
        // everyone, a later deletion of one of them is a colleague's edit of the product, and goes.
        {QStringLiteral("product_specification_info"),
         {QStringLiteral("specification_info"),
          QStringLiteral("SELECT '' FROM specification_info r JOIN kept_deletions k ON k.collection = 'product_info' "
                         "AND k.id = r.product_id AND k.restore <> %1 WHERE r.id = ?1")
              .arg(sent)}},
        {QStringLiteral("product_schema_info"),
         {QStringLiteral("product_schema_info"),
          QStringLiteral("SELECT '' FROM product_schema_info r JOIN kept_deletions k ON k.collection = 'product_info' "
                         "AND k.id = r.sale_product AND k.restore <> %1 WHERE r.id = ?1")
              .arg(sent)}},
        {QStringLiteral("inventory_status_info"),
         {QStringLiteral("inventory_status_info"),
          QStringLiteral("SELECT '' FROM inventory_status_info r JOIN kept_deletions k ON k.collection = "
                         "'inventory_info' AND k.id = r.inventory_id WHERE r.id = ?1")}},
        {QStringLiteral("batch_specification_info"),
         {QStringLiteral("batch_specification_info"),
          QStringLiteral("SELECT '' FROM batch_specification_info r JOIN kept_deletions k ON k.collection = "
                         "'inventory_info' AND k.id = r.inventory_id WHERE r.id = ?1")}},
    };
    return all;
}

} // namespace

void createTable(sql::Connection& c)
{
    c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS kept_deletions (collection TEXT NOT NULL, id TEXT NOT NULL, "
                             "deleted_copy TEXT NOT NULL, restore INTEGER NOT NULL DEFAULT 0, "
                             "PRIMARY KEY (collection, id)) WITHOUT ROWID"));
}

bool applies(const QString& collection)
{
    return rules().contains(collection);
}

Decision decide(sql::Connection& c, const QString& collection, const QString& id, const QString& updated,
                bool restore)
{
    const auto rule = rules().constFind(collection);
    if (rule == rules().cend())
        return Decision{};
    const auto taken = [&] {
        c.execute(QStringLiteral("DELETE FROM kept_deletions WHERE collection = ? AND id = ?"), {collection, id});
        return Decision{};
    };
    const QVariant action =
        c.queryValue(QStringLiteral("SELECT action FROM %1 WHERE id = ?").arg(sql::quoted(rule->table)), {id});
    if (!action.isValid() || action.toInt() >= enumIndex(ActionTypes::delete_))
        return taken();
    const QVariant noted = c.queryValue(
        QStringLiteral("SELECT deleted_copy FROM kept_deletions WHERE collection = ? AND id = ?"), {collection, id});
    if (noted.isValid() && noted.toString() == updated)
        return Decision{true, {}}; // the copy refused already, pulled again
    const QList<sql::SqlRow> use = c.query(rule->inUse, {id});
    if (use.isEmpty())
        return taken();
    c.execute(QStringLiteral("INSERT INTO kept_deletions (collection, id, deleted_copy, restore) VALUES (?, ?, ?, ?) "
                             "ON CONFLICT (collection, id) DO UPDATE SET deleted_copy = excluded.deleted_copy, "
                             "restore = excluded.restore"),
              {collection, id, updated, restore ? toSend : hereOnly});
    if (restore) {
        // Sent with the next push, as an edit is.
        c.execute(QStringLiteral("UPDATE %1 SET action = ? WHERE id = ? AND action = ?").arg(sql::quoted(rule->table)),
                  {enumIndex(ActionTypes::update), id, enumIndex(ActionTypes::none)});
    }
    return Decision{true, use.first().value(0).toString()};
}

namespace {

// Work of a colleague on the batch `b` that reached this device after its own deletion of the
// batch's document: that deletion marked every row of the batch, so a live row held as the
// server has it came since (this device's own later rows, the material given back, wait for
// upload); and a dispatch or return note naming the batch by a status row that the deletion did
// not mark (one made here names only rows it marked), as realtime brings a note before its
// status rows.
QString colleaguesWorkOn(const QString& b)
{
    return QStringLiteral(
               "(%1.action = 0 OR EXISTS (SELECT 1 FROM inventory_status_info s WHERE s.inventory_id = %1.id AND "
               "s.action = 0) OR EXISTS (SELECT 1 FROM batch_specification_info p WHERE p.inventory_id = %1.id AND "
               "p.action = 0) OR EXISTS (SELECT 1 FROM inventory_doc_info n, json_each(CASE WHEN "
               "json_valid(n.details) THEN n.details ELSE '{}' END) e WHERE n.type IN (%2, %3) AND n.action = 0 AND "
               "e.key = %1.id AND e.type = 'object' AND EXISTS (SELECT 1 FROM json_each(e.value) m WHERE NOT EXISTS "
               "(SELECT 1 FROM inventory_status_info s WHERE s.id = m.key AND s.action = 3))))")
        .arg(b)
        .arg(enumIndex(DocTypes::outward))
        .arg(enumIndex(DocTypes::returnDoc));
}

} // namespace

QStringList bringBackDocument(sql::Connection& c, const QString& documentId)
{
    const QString ofItsBatches = QStringLiteral("inventory_id IN (SELECT id FROM inventory_info WHERE "
                                                "inventory_doc_id = ?)");
    QStringList notices;
    c.transaction([&] {
        StatesBeforeDeletion::undo(c, QStringLiteral("inventory_doc_info"), QStringLiteral("id = ?"), {documentId});
        StatesBeforeDeletion::undo(c, QStringLiteral("inventory_info"), QStringLiteral("inventory_doc_id = ?"),
                                   {documentId});
        StatesBeforeDeletion::undo(c, QStringLiteral("inventory_status_info"), ofItsBatches, {documentId});
        StatesBeforeDeletion::undo(c, QStringLiteral("batch_specification_info"), ofItsBatches, {documentId});
        // The colleague's rows stored meanwhile stood on nothing; with the batch's own rows live
        // again they are read as their changes on top of them.
        for (const sql::SqlRow& batch :
             c.query(QStringLiteral("SELECT id FROM inventory_info WHERE inventory_doc_id = ?"), {documentId}))
            notices += StatusRowFold::refold(c, batch.value(0).toString(), StatusRowFold::Tell::newNotices).notices;
        // Its productions stand again, so the material they took stays taken. The give-backs
        // were made with the deletion and wait with it; the user who deleted it may delete any
        // sent meanwhile.
        notices += TakenGiveBacks::takeBack(c, {documentId}, TakenGiveBacks::Taking::everywhere).notices;
    });
    return notices;
}

QStringList bringBack(sql::Connection& c, const QString& collection, const QString& id)
{
    if (collection == QLatin1String("inventory_doc_info"))
        return bringBackDocument(c, id);
    c.transaction([&] {
        StatesBeforeDeletion::undo(c, collection, QStringLiteral("id = ?"), {id});
        if (collection == QLatin1String("product_info")) {
            // A product's deletion took its specifications and bill of material with it.
            StatesBeforeDeletion::undo(c, QStringLiteral("specification_info"), QStringLiteral("product_id = ?"), {id});
            StatesBeforeDeletion::undo(c, QStringLiteral("product_schema_info"), QStringLiteral("sale_product = ?"),
                                       {id});
        }
    });
    return {};
}

QStringList deletingAmong(sql::Connection& c, const QString& collection, const QStringList& ids)
{
    if (collection != QLatin1String("inventory_doc_info") && collection != QLatin1String("product_info"))
        return {};
    QStringList deleting;
    for (const sql::SqlRow& row :
         c.query(QStringLiteral("SELECT id FROM %1 WHERE action = ? AND id IN (SELECT value FROM json_each(?))")
                     .arg(sql::quoted(collection)),
                 {enumIndex(ActionTypes::delete_),
                  sql::jsonList(ids)}))
        deleting << row.value(0).toString();
    return deleting;
}

Withdrawal withdrawDeletion(sql::Connection& c, const QString& collection, const QString& id)
{
    // What the device's own deletion of each asks first, asked again of what has come since; a
    // document, what a colleague did with its batches since.
    static const QHash<QString, QString> named{
        {QStringLiteral("client_info"),
         QStringLiteral("SELECT 'The customer \"' || r.name || '\"' FROM client_info r WHERE r.id = ?1 AND EXISTS "
                        "(SELECT 1 FROM inventory_doc_info d WHERE d.client_id = r.id AND d.action < 3)")},
        {QStringLiteral("product_info"),
         QStringLiteral("SELECT 'The product \"' || r.name || '\" (' || r.code || ')' FROM product_info r WHERE "
                        "r.id = ?1 AND (EXISTS (SELECT 1 FROM inventory_info b WHERE b.product_id = r.id AND "
                        "b.action < 3) OR EXISTS (SELECT 1 FROM product_schema_info m WHERE m.action < 3 AND "
                        "(m.sale_product = r.id OR m.purchase_product = r.id)))")},
        {QStringLiteral("inventory_doc_info"),
         QStringLiteral("SELECT %1 FROM inventory_doc_info r WHERE r.id = ?1 AND EXISTS (SELECT 1 FROM "
                        "inventory_info b WHERE b.inventory_doc_id = r.id AND %2)")
             .arg(documentNamed, colleaguesWorkOn(QStringLiteral("b")))},
    };
    const auto query = named.constFind(collection);
    if (query == named.cend())
        return {};
    const QList<sql::SqlRow> use = c.query(*query, {id});
    if (use.isEmpty())
        return {};
    return {use.first().value(0).toString(), bringBack(c, collection, id)};
}

QSet<QString> toRestore(sql::Connection& c, const QString& collection)
{
    QSet<QString> ids;
    for (const sql::SqlRow& row : c.query(
             QStringLiteral("SELECT id FROM kept_deletions WHERE collection = ? AND restore = ?"), {collection, toSend}))
        ids.insert(row.value(0).toString());
    return ids;
}

void restored(sql::Connection& c, const QString& collection, const QString& id)
{
    c.execute(QStringLiteral("UPDATE kept_deletions SET restore = ? WHERE collection = ? AND id = ? AND restore = ?"),
              {sent, collection, id, toSend});
}

} // namespace KeptDeletions
