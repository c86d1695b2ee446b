#pragma once

#include "app/database/on_db_listener.h"
#include "app/domain/constants.h"
#include "platform/state/form_field.h"
#include "platform/state/observable.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>

// The two lists of default specification names (one per product type), kept in synchronised
// preferences, with whether each list still waits for upload. Made per opening of its dialog;
// it hears preference writes from start() to stop().
class ProductSpecsManager : public OnDBListener, public std::enable_shared_from_this<ProductSpecsManager> {
public:
    rx::Rx<ProductType> shownType{ProductType::sales};
    rx::Rx<QStringList> salesNames;
    rx::Rx<QStringList> purchaseNames;
    // 0 synchronised, 1 waiting for upload.
    rx::Rx<int> salesSyncState{1};
    rx::Rx<int> purchaseSyncState{1};
    // The add dialog's field.
    rx::FormField newName;
    // The lists are the company's: only who holds the settings right changes them.
    const bool canWrite;

    static inline const QString removalFailed = QStringLiteral("This specification name could not be removed");

    ProductSpecsManager();

    ~ProductSpecsManager() override;

    // Joins the database's listeners and reads both lists and their sync states.
    QCoro::Task<void> start();
    void stop();

    // The names as stored: any JSON array, each element's text form; anything else is empty.
    static QStringList parseNames(const QString& stored);
    static QString encodeNames(const QStringList& names);

    // Adds the typed name to the shown list; false (with the message) when it is refused and
    // the add dialog stays open.
    bool onSubmit();
    // Stores the shown list without the name's first occurrence, then shows it; a list that
    // could not be stored stays as it was, with a message.
    QCoro::Task<void> removeName(QString name);

    QList<ListenerTables> listenTables() const override { return {ListenerTables::preference_info}; }
    void onDBUpdate(ListenerTables table, const QString& id, ListenerEvents event, const std::any& object) override;

private:
    rx::Rx<QStringList>& names(ProductType type) { return type == ProductType::sales ? salesNames : purchaseNames; }
    rx::Rx<int>& syncState(ProductType type) { return type == ProductType::sales ? salesSyncState : purchaseSyncState; }
    QCoro::Task<void> refreshSyncState(ProductType type);
    bool m_listening = false;
};
