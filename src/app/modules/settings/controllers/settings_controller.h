#pragma once

#include "app/database/on_db_listener.h"
#include "app/utils/pos_printer.h"
#include "platform/state/controller.h"
#include "platform/state/observable.h"

#include <QCoroTask>

#include <memory>
#include <optional>

// The settings page's state: the default printer, read from the preference selectedPrinter when
// the page opens and again whenever that preference is written (a printer chosen while printing).
class SettingsController : public rx::Controller,
                           public OnDBListener,
                           public std::enable_shared_from_this<SettingsController> {
public:
    ~SettingsController() override;

    rx::Rx<std::optional<POSPrinter>> printer;

    void selectPrinter(POSPrinter chosen) { printer.set(std::move(chosen)); }
    // An unreadable stored printer leaves none.
    QCoro::Task<void> readPrinter();

    QList<ListenerTables> listenTables() const override { return {ListenerTables::preference_info}; }
    void onDBUpdate(ListenerTables table, const QString& id, ListenerEvents event, const std::any& object) override;

protected:
    void onInit() override;

private:
    bool m_listening = false;
};
