#pragma once

#include "platform/state/controller.h"
#include "platform/state/observable.h"

#include <QCoroTask>
#include <QString>

#include <memory>

// The home page's company name, read once per controller after the first frame.
class HomeController : public rx::Controller, public std::enable_shared_from_this<HomeController> {
public:
    rx::Rx<QString> companyName;

    void onReady() override;
    QCoro::Task<void> loadCompanyName();
};
