#pragma once

#include "app/database/on_db_listener.h"
#include "app/database/schema/category_info.h"
#include "platform/state/observable.h"

#include <QCoroTask>

#include <memory>

// The category manager's state for one opening: the categories of both types, kept current by
// the category_info notifications, and the deletion of unused ones.
class CategoryManagerController : public OnDBListener {
public:
    CategoryManagerController();
    ~CategoryManagerController() override;

    static inline const QString inUse = QStringLiteral("Can't delete, category is already in use");

    rx::Rx<ProductType> shownType{ProductType::sales};
    rx::RxList<category_info> categoryList;
    const bool canWrite;

    // Joins the listeners and reads the categories.
    QCoro::Task<void> load();
    // The categories of the shown type, in list order.
    QList<category_info> shownCategories() const;
    // An added category (already stored): appended unless its row's notification already listed
    // it, then pushed.
    void appendAdded(const category_info& category);
    // Refusal or none. Used: inUse. Else the caller asks, then runs deleteCategory.
    QCoro::Task<std::optional<QString>> checkDeletable(QString id);
    void deleteCategory(const QString& id);

    QList<ListenerTables> listenTables() const override { return {ListenerTables::category_info}; }
    void onDBUpdate(ListenerTables table, const QString& id, ListenerEvents event, const std::any& object) override;

private:
    bool m_listening = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
