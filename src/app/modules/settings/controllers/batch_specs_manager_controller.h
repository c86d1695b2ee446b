#pragma once

#include "app/database/on_db_listener.h"
#include "app/database/schema/batch_specification_schema_info.h"
#include "app/domain/batch_specs_pref.h"
#include "app/utils/auto_batch_specs.h"
#include "platform/state/observable.h"

#include <QCoroTask>

#include <memory>

// The batch specifications manager's state for one opening: the automatic specification
// switches and the default schemas of both product types, kept current by notifications.
class BatchSpecsManagerController : public OnDBListener {
public:
    BatchSpecsManagerController();
    ~BatchSpecsManagerController() override;

    static inline const QString schemaInUse = QStringLiteral("Error\nThis schema is used in batch specification");

    rx::Rx<AutoBatchSpecs> autoSpecs;
    rx::Rx<ProductType> selectedType{ProductType::sales};
    rx::RxList<batch_specification_schema_info> schemas;
    const bool canWrite;

    QCoro::Task<void> load();
    QList<batch_specification_schema_info> shownSchemas() const;

    // Sets one switch and writes all four without waiting.
    void setSwitch(bool AutoBatchSpecs::*field, bool on);
    // A new schema from the add dialog: stored with state create, then pushed.
    QCoro::Task<void> addSchema(BatchSpecsPrefWithProductType result);
    // An edited one: create while it never reached the server, update otherwise.
    QCoro::Task<void> editSchema(BatchSpecsPrefWithProductType result);
    // schemaInUse when a batch specification names it, else deleted (and pushed) and none.
    QCoro::Task<std::optional<QString>> deleteSchema(QString id);
    QCoro::Task<bool> isUsed(QString id);

    QList<ListenerTables> listenTables() const override { return {ListenerTables::batch_specification_schema_info}; }
    void onDBUpdate(ListenerTables table, const QString& id, ListenerEvents event, const std::any& object) override;

    static batch_specification_schema_info rowOf(const BatchSpecsPrefWithProductType& result, ActionTypes action);

private:
    // The entry with its id, else appended when asked.
    QCoro::Task<void> store(batch_specification_schema_info row);

    bool m_listening = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
