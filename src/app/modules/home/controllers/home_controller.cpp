/*
 * Reads the company record when the controller becomes ready and publishes its name through
 * companyName.
 */
#include "home_controller.h"

#include "app/utils/utils.h"
#include "platform/state/bound_task.h"
#include "app/domain/log_categories.h"

void HomeController::onReady()
{
    loadCompanyName();
}

QCoro::Task<void> HomeController::loadCompanyName()
{
    return rx::runThenCallback(
        Utils::getCompanyData(), weak_from_this(),
        [this](std::optional<QJsonObject> company) {
            // A missing record or a name that is not a string leaves companyName as it was.
            const QJsonValue name = company ? company->value(QStringLiteral("company_name")) : QJsonValue();
            if (name.isString())
                companyName.set(name.toString());
        },
        rx::LogError{lcApp, "The company record cannot be read:"});
}
