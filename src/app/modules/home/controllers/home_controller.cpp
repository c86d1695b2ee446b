#include "home_controller.h"

#include "app/utils/utils.h"

#include <QDebug>

void HomeController::onReady()
{
    loadCompanyName();
}

QCoro::Task<void> HomeController::loadCompanyName()
{
    const std::weak_ptr<HomeController> alive = weak_from_this();
    std::optional<QJsonObject> company;
    try {
        company = co_await Utils::getCompanyData();
    } catch (const std::exception& error) {
        qWarning().noquote() << "The company record cannot be read:" << error.what();
    }
    const auto self = alive.lock();
    if (self && company) {
        const QJsonValue name = company->value(QStringLiteral("company_name"));
        if (name.isString())
            self->companyName.set(name.toString());
    }
}
