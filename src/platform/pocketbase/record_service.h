#pragma once

#include "page_outline.h"
#include "page_records.h"
#include "pocketbase_client.h"

namespace pb {

struct RealtimeEvent {
    QString action; // "create", "update" or "delete"
    std::optional<RecordModel> record;
};
using RealtimeCallback = std::function<void(const RealtimeEvent&)>;

// The first page of a list request asked without totals: its records, the page size the server
// applied (it caps what was asked) and the server's clock when it answered. The records stay in
// the flat form the server sends (system fields beside the data fields, as RecordModel::toJson
// gives them): a pull reads a few fields of each, and splitting every record into a model only
// to join it again cost more than the rest of a page's handling. A page read from its answer's
// text keeps the records as written (PageRecords).
struct RecordPage {
    PageRecords items;
    int perPage = 0;
    QDateTime serverTime;
    // The records a pull passed over for their size, in the server's order before `items`: only
    // their id and `updated`, so that the pull moves past them. The server gives none.
    QList<QJsonObject> passedOver;

    // The page an answer holds. An answer that is no list page (an object with a whole `perPage`
    // and an `items` list of objects, each with a text in every one of `textFields`), such as a
    // captive portal's HTML, fails with UnexpectedAnswer.
    static RecordPage fromAnswer(const QUrl& url, const Answer& answer,
                                 const QStringList& textFields = {QStringLiteral("id"), QStringLiteral("updated")});
    // The same from the answer's text, its records kept as written when they are plain JSON
    // (PageRecords::readPage), else read by Qt's reader; fails as fromAnswer fails.
    static RecordPage fromText(const QUrl& url, const RawAnswer& answer,
                               const QStringList& textFields = {QStringLiteral("id"), QStringLiteral("updated")});
};

// A first page whose outline is known as soon as its answer has come, before its records have
// been read: a pull asks for the next page with the outline while this one is read on a worker
// thread. `whole` gives the page, and fails with UnexpectedAnswer as fromAnswer fails, or when its
// records are not those the outline counted.
struct PageAhead {
    PageOutline outline; // of the keys fromAnswer checks
    // Records passed over for their size, as in RecordPage (those of `whole` are the same).
    QList<QJsonObject> passedOver;
    QCoro::Task<RecordPage> whole;

    // The outline of a page already read.
    static PageAhead of(RecordPage page);
};

// The records API of one collection.
class RecordService {
public:
    RecordService(PocketBaseClient& client, QString name) : m_client(client), m_name(std::move(name)) {}

    QString name() const { return m_name; }

    // `sort` is the server's sort expression ("updated,id"), none when empty.
    QCoro::Task<ResultList> getList(int page = 1, int perPage = 30, QString filter = {}, QString sort = {});
    // Every matching record: pages of 500 until one comes back short. Each page is checked as
    // fromAnswer checks one (only the id when `fields` chooses them).
    QCoro::Task<QList<RecordModel>> getFullList(QString filter = {}, QString fields = {});
    // Page 1 of `filter` in the order of `sort`, without totals; `fields` as in getFullList.
    QCoro::Task<RecordPage> getFirstPage(QString filter, QString sort, int perPage, QString fields = {});
    // The same page, its outline first (PageAhead).
    QCoro::Task<PageAhead> getFirstPageAhead(QString filter, QString sort, int perPage, QString fields = {});
    // Both give the record the server answered with, and fail with UnexpectedAnswer when the
    // answer is not a record of this collection with the id asked for (the body's, for a create).
    QCoro::Task<RecordModel> create(QJsonObject body);
    // A JSON body, or multipart form data with the body's fields and the file parts.
    QCoro::Task<RecordModel> update(QString id, QJsonObject body, QList<FilePart> files = {});

    // Auth collections: signs in and saves the token and record in the client's auth store.
    QCoro::Task<RecordAuth> authWithPassword(QString identity, QString password);
    QCoro::Task<void> requestVerification(QString email);

    // Realtime events of `topic` ("*" for every record) of this collection.
    QCoro::Task<void> subscribe(QString topic, RealtimeCallback callback);

    static constexpr int fullListPageSize = 500;

private:
    QString recordsPath() const;
    // The record in `answer`, or UnexpectedAnswer; `id` empty accepts any id.
    RecordModel recordAnswer(const QJsonValue& answer, const QString& path, const QString& id) const;

    PocketBaseClient& m_client;
    QString m_name;
};

} // namespace pb
