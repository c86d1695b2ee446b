#include "document_page.h"

#include <sqlite3.h>

#include <QStringView>
#include <QVariantList>

#include <stdexcept>

namespace {

// The batches of an inward or internal document that the list shows as its lines.
const QString batchLines =
    QStringLiteral(" FROM inventory_info AS i JOIN product_info AS p ON p.id = i.product_id"
                   " WHERE i.inventory_doc_id = d.id AND EXISTS (SELECT 1 FROM inventory_status_info AS s"
                   " WHERE s.inventory_id = i.id AND s.date = d.inventory_date)");

// The batches an outward or return document's details name, each with the status row it moved
// pieces of (the first one listing piece numbers, else its first), both still stored; entries of
// the wrong shape give no line and no error.
const QString movedLines =
    QStringLiteral(" FROM json_each(CASE WHEN json_valid(d.details) THEN d.details ELSE '{}' END) AS b"
                   " JOIN inventory_info AS i ON i.id = b.key JOIN product_info AS p ON p.id = i.product_id"
                   " WHERE EXISTS (SELECT 1 FROM inventory_status_info AS s WHERE s.id = COALESCE("
                   "(SELECT e.key FROM json_each(CASE WHEN b.type = 'object' THEN b.value ELSE '{}' END) AS e"
                   " WHERE e.type = 'object' AND json_type(e.value, '$.batch_seq') = 'array'"
                   " AND json_array_length(e.value, '$.batch_seq') > 0 ORDER BY e.id LIMIT 1),"
                   "(SELECT e.key FROM json_each(CASE WHEN b.type = 'object' THEN b.value ELSE '{}' END) AS e"
                   " ORDER BY e.id LIMIT 1)))");

const QString isBatchKind = QStringLiteral("d.type IN (0, 2)");

// A document with nothing to show is no entry of the list, nor one whose details are no JSON
// (the assembly leaves it out).
const QString listable = QLatin1String("CASE WHEN ") + isBatchKind
    + QLatin1String(" THEN EXISTS (SELECT 1 FROM inventory_info AS i JOIN product_info AS p"
                    " ON p.id = i.product_id WHERE i.inventory_doc_id = d.id)"
                    " ELSE json_valid(d.details) END");

// `select` over the lines of each kind of document, `extra` narrowing them.
QString overLines(const QString& select, const QString& extra = QString())
{
    return QLatin1String("CASE WHEN ") + isBatchKind + QLatin1String(" THEN (") + select + batchLines + extra
        + QLatin1String(") ELSE (") + select + movedLines + extra + QLatin1String(") END");
}

// Binds values in the order the statement names them.
struct Statement {
    QString sql;
    QVariantList binds;

    QString bind(const QVariant& value)
    {
        binds << value;
        return QLatin1Char('?') + QString::number(binds.size());
    }
};

QString orderTerm(DocumentPage::SortKey key)
{
    using DocumentPage::SortKey;
    switch (key) {
    case SortKey::date:
        return QStringLiteral("d.inventory_date");
    case SortKey::dcNo:
        return QStringLiteral("COALESCE(d.dc_no, '') COLLATE code_unit");
    case SortKey::poNo:
        return QStringLiteral("COALESCE(d.po_no, '') COLLATE code_unit");
    case SortKey::lineCount:
        return overLines(QStringLiteral("SELECT COUNT(*)"));
    case SortKey::invoiceNo:
        return QStringLiteral("COALESCE(d.invoice_no, '') COLLATE code_unit");
    }
    throw std::invalid_argument("an unknown sort key");
}

// Whether the text contains the term (given in lower case), the text's case ignored as
// QString::toLower ignores it.
void textContains(sqlite3_context* context, int, sqlite3_value** values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL || sqlite3_value_type(values[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    const auto* text = static_cast<const QChar*>(sqlite3_value_text16(values[0]));
    const qsizetype textLength = sqlite3_value_bytes16(values[0]) / 2;
    const auto* term = static_cast<const QChar*>(sqlite3_value_text16(values[1]));
    const qsizetype termLength = sqlite3_value_bytes16(values[1]) / 2;
    const QString lower = QString::fromRawData(text, textLength).toLower();
    sqlite3_result_int(context, lower.contains(QStringView(term, termLength)) ? 1 : 0);
}

// Texts by UTF-16 code unit, as QString compares them (UTF-8 bytes would put characters
// beyond the basic plane after U+FFFF where QString puts them before U+E000).
int codeUnitOrder(void*, int leftBytes, const void* left, int rightBytes, const void* right)
{
    return QStringView(static_cast<const char16_t*>(left), leftBytes / 2)
        .compare(QStringView(static_cast<const char16_t*>(right), rightBytes / 2));
}

} // namespace

namespace DocumentPage {

void installTextFunctions(sql::Connection& c)
{
    if (sqlite3_create_function_v2(c.handle(), "text_contains", 2, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr,
                                   &textContains, nullptr, nullptr, nullptr)
            != SQLITE_OK
        || sqlite3_create_collation_v2(c.handle(), "code_unit", SQLITE_UTF16_ALIGNED, nullptr, &codeUnitOrder, nullptr)
            != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(c.handle()));
}

Keys keys(sql::Connection& c, const Request& request)
{
    Statement listed;
    listed.sql = QLatin1String(" FROM inventory_doc_info AS d WHERE d.action <> 3 AND d.inventory_date BETWEEN ")
        + listed.bind(sql::storedSeconds(request.start)) + QLatin1String(" AND ")
        + listed.bind(sql::storedSeconds(request.end)) + QLatin1String(" AND d.type BETWEEN 0 AND 3");
    if (request.docType != -1)
        listed.sql += QLatin1String(" AND d.type = ") + listed.bind(request.docType);

    Statement candidates = listed;
    if (!request.term.isEmpty()) {
        const QString term = candidates.bind(request.term.toLower());
        const QString contains = QLatin1String("text_contains(%1, ") + term + QLatin1Char(')');
        candidates.sql += QLatin1String(" AND (") + contains.arg(QLatin1String("d.dc_no")) + QLatin1String(" OR ")
            + contains.arg(QLatin1String("d.invoice_no")) + QLatin1String(" OR ")
            + contains.arg(QLatin1String("d.po_no")) + QLatin1String(" OR ")
            + overLines(QStringLiteral("SELECT EXISTS (SELECT 1"),
                        QLatin1String(" AND ") + contains.arg(QLatin1String("i.batch_no")) + QLatin1Char(')'))
            + QLatin1Char(')');
    }

    Keys keys;
    // The candidates and the listed ones among them, in one pass.
    int unlisted = 0;
    c.readEach(QLatin1String("SELECT COUNT(*), TOTAL(") + listable + QLatin1Char(')') + candidates.sql,
               candidates.binds, [&](const sql::ResultRow& row) {
                   keys.matching = int(row.real(1));
                   unlisted = int(row.integer(0)) - keys.matching;
               });
    keys.anyDocument = request.term.isEmpty() ? keys.matching > 0
                                              : c.queryValue(QLatin1String("SELECT EXISTS (SELECT 1") + listed.sql
                                                                 + QLatin1String(" AND ") + listable + QLatin1Char(')'),
                                                             listed.binds)
                                                    .toBool();
    if (keys.matching <= request.offset || request.limit <= 0)
        return keys;

    // The candidates in order, each asked whether it is listed only until the page is full:
    // asking every document before sorting costs the first page as much as the whole list. The
    // page's documents are among the first offset + limit + unlisted candidates, so the engine
    // keeps only that many while it sorts.
    QStringList order;
    for (const Order& by : request.order)
        order << orderTerm(by.key) + (by.ascending ? QLatin1String(" ASC") : QLatin1String(" DESC"));
    order << QStringLiteral("d.rowid ASC");
    Statement walk = candidates;
    const QString kept = walk.bind(qint64(request.offset) + request.limit + unlisted);
    walk.sql = QLatin1String("SELECT d.id") + candidates.sql + QLatin1String(" ORDER BY ")
        + order.join(QLatin1String(", ")) + QLatin1String(" LIMIT ") + kept;
    const QString isListedOne =
        QLatin1String("SELECT ") + listable + QLatin1String(" FROM inventory_doc_info AS d WHERE d.id = ?1");
    int skipped = 0;
    c.readWhile(walk.sql, walk.binds, [&](const sql::ResultRow& row) {
        const QString id = row.text(0);
        if (!c.queryValue(isListedOne, {id}).toBool())
            return true;
        if (skipped < request.offset)
            ++skipped;
        else
            keys.ids << id;
        return keys.ids.size() < request.limit;
    });
    return keys;
}

} // namespace DocumentPage
