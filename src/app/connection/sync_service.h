#pragma once

#include "app/connection/on_sync_service_listener.h"
#include "app/connection/page_turn.h"
#include "app/connection/pull_bookmark.h"
#include "app/connection/pull_cursor.h"
#include "app/connection/pull_page.h"
#include "app/connection/pull_slices.h"
#include "app/database/models/preferences.h"
#include "app/database/schema/tables.h"
#include "app/utils/account/user_info.h"
#include "platform/pocketbase/record_model.h"
#include "platform/pocketbase/record_service.h"

#include <QCoroTask>
#include <QPromise>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

#include <optional>
#include <stdexcept>

namespace sql {
class Connection;
}
struct SyncedTable;

// A push or pull asked for while no record-server client is there to carry it.
class NotConnectedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The process-wide replication of the local tables with the record server, made at its first
// use: full sync (pull every table, then push), the area pushes the screens start, the push of
// one preference and the company's user records.
class SyncService : public QObject {
    Q_OBJECT
public:
    static SyncService& instance();

    // True while a full sync runs past its connectivity check.
    bool isSyncing() const { return m_isSyncing; }

    void addListener(OnSyncServiceListener* listener);
    void removeListener(OnSyncServiceListener* listener);

    // The full sync; completes when the run is over and never fails.
    QCoro::Task<void> syncAndGetAll();

    // Area pushes; a failure is reported to the user and then passed on.
    QCoro::Task<void> syncProduct();
    QCoro::Task<void> syncInventory();
    // Table pushes the settings and master-data screens start on their own.
    QCoro::Task<void> syncCategory();
    QCoro::Task<void> syncBatchSpecSchema();
    QCoro::Task<void> syncClients();

    // Whether no local row and no preference waits for upload.
    QCoro::Task<bool> isAllItemSynced();

    // Sends one preference to the server's preference_info collection (a new record when
    // `serverId` is none, else an update of that record), then clears its pending state.
    QCoro::Task<void> setPreference(QString name, QString value, std::optional<QString> serverId);
    // Brings the server's records of these shared preferences into the store now, as a pull
    // does (a value waiting for upload here stays). Gives the keys whose server value is not of
    // the key's stored form (skipped, as in a pull). Does nothing offline or signed out; fails
    // when the server cannot be asked.
    QCoro::Task<QList<Preferences>> refreshPreferences(QList<Preferences> keys);

    // The company's users other than the owner and the removed ones, in the server's order.
    QCoro::Task<QList<UserInfo>> getUsers();
    QCoro::Task<pb::RecordModel> createUser(QString name, QString phone, QString username, QString password,
                                            QString passwordConfirm, QMap<QString, int> access);
    QCoro::Task<pb::RecordModel> updateUser(QString name, QString phone, QString username, QString id,
                                            QMap<QString, int> access);
    // Soft delete: the record stays on the server with `isdeleted` true.
    QCoro::Task<void> deleteUser(UserInfo user);

    // Refreshes the cached company record and its logo; failures are dropped.
    QCoro::Task<void> getCompanyData();

    // Fetches the bytes of every product image waiting for them.
    QCoro::Task<void> downloadProductImages();
    // A plain HTTP GET without the record server's token: the body on status 200, else none;
    // fails when no answer came.
    static QCoro::Task<std::optional<QByteArray>> _getImageBytesFromUrl(QUrl url);

    // The pulls ask for the server's largest page (this server version cuts any larger one).
    static constexpr int pullPageSize = 500;
    // The most tables pulled side by side, each with one request under way.
    static constexpr int maxTablesAtOnce = 4;
    // The slices a table's pull of many records is cut into, walked side by side with one
    // request under way each: the server answers several requests at once, one stream of them
    // no faster than its work per record allows. A pull is cut when its first page comes full.
    static constexpr int slicesAtOnce = 4;
    // How many pages a walk may have asked for beyond the one being stored, so that the server
    // never waits for the store to catch up with a page.
    static constexpr int pagesAhead = 2;

Q_SIGNALS:
    // Every push asked for, before it is attempted; `serverId` is empty for none.
    void preferencePushRequested(const QString& name, const QString& value, const QString& serverId);

    // A message for the user (shown by the frame's message row).
    void userMessage(const QString& text);
    // A full sync has ended; a second caller that joined the run waits for this.
    void fullSyncFinished();

protected:
    void notifySyncListeners(SyncServiceStatus status);

private:
    // Hangs the push of a synchronised preference on the store's write of it.
    SyncService();

    QCoro::Task<void> runFullSync();
    // The product area's pulls; reports its own failure and never fails.
    QCoro::Task<void> _getProduct();
    QCoro::Task<void> _getInventory();
    QCoro::Task<void> _getPreferences();
    QCoro::Task<void> _syncPreferences();

    // The one pull loop: the records of `collection` after the bookmark under `key` that also
    // meet `condition` (none when empty), page by page, each page stored before the bookmark
    // moves behind it. `first` is the answer to the loop's first request when it came already.
    QCoro::Task<void> pullAfterBookmark(QString collection, Preferences key, QString condition, QString fields,
                                        SyncLoops::PagePrepare prepare,
                                        std::optional<pb::RecordPage> first = std::nullopt);
    // The pages of `cursor` (each request's filter followed by `terms`), each page readied while
    // the one before it is written; `mark` gives each page's write its bookmark's move.
    QCoro::Task<void> walkPages(QString collection, PullCursor cursor, QString terms, QString fields,
                                SyncLoops::PagePrepare prepare, SyncLoops::PageMark mark,
                                std::optional<pb::RecordPage> first);
    // Whether the page before a page's write and the page itself are stored.
    struct PageTurns {
        std::shared_ptr<const PageTurn> before; // none: the walk's first page
        std::shared_ptr<PageTurn> own;
    };
    // A readied page's write, stored only after `before` (the page before it): handed to the store
    // at once, and once more after `before` when the store found that page not stored yet. Not
    // written at all when `before` fails. `ended` is finished however it ends, and `failed` set
    // when it fails.
    QCoro::Task<void> writeInTurn(std::optional<QCoro::Task<void>> before, QCoro::Task<SyncLoops::PageWrite> preparing,
                                  std::optional<SyncLoops::BookmarkMove> move, PageTurns turns,
                                  std::shared_ptr<QPromise<void>> ended, std::shared_ptr<bool> failed);
    // One readied page's write with its bookmark's move (none when the bookmark stays), refused
    // while the page of `before` is not stored.
    QCoro::Task<void> writePage(SyncLoops::PageWrite write, std::optional<SyncLoops::BookmarkMove> move,
                                std::shared_ptr<const PageTurn> before, std::shared_ptr<PageTurn> own);
    // A table's records: when they are many, cut into slices walked side by side (PullSlices);
    // then, and otherwise, the records after the table's bookmark.
    QCoro::Task<void> pullRecords(QString collection, Preferences key, SyncLoops::PagePrepare prepare);
    // Tries once more the records of `collection` a pull could not store yet (PullRetry), each
    // for the last time: one refused again is skipped.
    QCoro::Task<void> retryDeferred(QString collection, SyncLoops::PagePrepare prepare);
    // The unfinished slices of `plan`, side by side; `first` is the first page of the slice that
    // starts at the plan's bookmark when it came already.
    QCoro::Task<void> walkSlices(QString collection, Preferences key, PullSlices plan, SyncLoops::PagePrepare prepare,
                                 std::optional<pb::RecordPage> first);
    QCoro::Task<void> walkSlice(QString collection, Preferences key, PullSlice slice, SyncLoops::PagePrepare prepare,
                                std::optional<pb::RecordPage> first);
    // Per table: the paged pull, the deletion pull and the push over its descriptor.
    QCoro::Task<void> pullTable(QString collection);
    QCoro::Task<void> pullDeletions(QString collection);
    QCoro::Task<void> pushTable(QString collection);
    QCoro::Task<void> _getCategory() { return pullTable(sql::collectionOf<category_info>()); }
    QCoro::Task<void> _getSpecification() { return pullTable(sql::collectionOf<specification_info>()); }
    QCoro::Task<void> _getProductSchema() { return pullTable(sql::collectionOf<product_schema_info>()); }
    QCoro::Task<void> _getBatchSchemas() { return pullTable(sql::collectionOf<batch_specification_schema_info>()); }
    QCoro::Task<void> _getClients() { return pullTable(sql::collectionOf<client_info>()); }
    QCoro::Task<void> _getInventoryDoc() { return pullTable(sql::collectionOf<inventory_doc_info>()); }
    QCoro::Task<void> _getInventories() { return pullTable(sql::collectionOf<inventory_info>()); }
    QCoro::Task<void> _getInventoryStatus() { return pullTable(sql::collectionOf<inventory_status_info>()); }
    QCoro::Task<void> _getBatchSpecifications() { return pullTable(sql::collectionOf<batch_specification_info>()); }
    QCoro::Task<void> _syncSpecification() { return pushTable(sql::collectionOf<specification_info>()); }
    QCoro::Task<void> _syncProductSchema() { return pushTable(sql::collectionOf<product_schema_info>()); }
    QCoro::Task<void> _syncInventoryDoc() { return pushTable(sql::collectionOf<inventory_doc_info>()); }
    QCoro::Task<void> _syncInventories() { return pushTable(sql::collectionOf<inventory_info>()); }
    QCoro::Task<void> _getProductsAndImages() { return pullTable(sql::collectionOf<product_info>()); }
    QCoro::Task<void> _syncProductAndImages() { return pushTable(sql::collectionOf<product_info>()); }
    QCoro::Task<void> _syncInventoryStatus() { return pushTable(sql::collectionOf<inventory_status_info>()); }
    QCoro::Task<void> _syncBatchSpecifications() { return pushTable(sql::collectionOf<batch_specification_info>()); }

    // An area's pulls, then its deletion pulls: tables whose rows refer to another table of the
    // area after that one, the others side by side (PullOrder).
    QCoro::Task<void> pullArea(QStringList collections);
    QCoro::Task<void> pullSideBySide(QList<const SyncedTable*> tables, bool deletions);
    // An area's pushes in order; a failure is shown, then passed on.
    QCoro::Task<void> pushArea(QStringList collections);
    QCoro::Task<void> downloadCompanyLogo(pb::RecordModel record, QString fileName);
    void report(std::exception_ptr error);
    // Tells the user how many pulled records were skipped in this run, once.
    void reportSkipped();

    bool m_isSyncing = false;
    bool m_running = false;
    int m_skipped = 0;
    QList<OnSyncServiceListener*> m_listeners;
};
