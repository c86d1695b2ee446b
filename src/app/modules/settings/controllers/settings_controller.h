#pragma once

#include "app/utils/pos_printer.h"
#include "platform/state/controller.h"
#include "platform/state/observable.h"

#include <QCoroTask>

#include <memory>
#include <optional>

// The settings page's state: the default printer, read once from the preference selectedPrinter.
class SettingsController : public rx::Controller, public std::enable_shared_from_this<SettingsController> {
public:
    rx::Rx<std::optional<POSPrinter>> printer;

    void selectPrinter(POSPrinter chosen) { printer.set(std::move(chosen)); }
    // An unreadable stored printer leaves none.
    QCoro::Task<void> readPrinter();

protected:
    void onInit() override;
};
