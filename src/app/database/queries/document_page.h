#pragma once

#include "platform/sql/connection.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One page of the document list, chosen in the store: which documents match, in which order,
// and which of them fill the page, without building any document. A document counts as the
// document assembly would list it: an inward or internal one with a batch that has a product,
// an outward or return one with details that are JSON. Its lines are the batches the assembly would show:
// batches with a product and a status row at the document's date, or the batches its details
// name, found with the status row they name.
namespace DocumentPage {

// The keys the list sorts by; a missing PO or invoice number counts as "", texts compare by
// UTF-16 code unit.
enum class SortKey { date, dcNo, poNo, lineCount, invoiceNo };

struct Order {
    SortKey key;
    bool ascending;
};

struct Request {
    QDateTime start;
    QDateTime end;
    int docType = -1; // -1: every kind
    // Kept when the document, invoice or PO number or the batch number of a line contains it,
    // letter case ignored; "" keeps all.
    QString term;
    // The most significant first; ties fall to the next, then to the order the documents were
    // stored in.
    QList<Order> order;
    int offset = 0;
    int limit = 20;
};

struct Keys {
    QStringList ids; // the page's documents, in display order
    int matching = 0; // the documents the term keeps
    bool anyDocument = false; // whether any document of the kind is listed, whatever the term
};

Keys keys(sql::Connection& c, const Request& request);

// The text functions the page's statement uses, made known to a connection once it is open.
void installTextFunctions(sql::Connection& c);

} // namespace DocumentPage
