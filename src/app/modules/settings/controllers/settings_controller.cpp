/*
 * Keeps the default printer in step with the preference selectedPrinter. onInit joins the
 * database's listeners and starts the first read; a later write to that preference arrives in
 * onDBUpdate and starts another. Each read parses the stored JSON text and hands the result to the
 * observable printer.
 */
#include "settings_controller.h"

#include "app/database/inventory_app_database.h"
#include "app/database/models/preference_db.h"
#include "app/domain/log_categories.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The stored form of POSPrinter: a text "deviceName", texts or null "vendorId" and "productId".
POSPrinter printerFromJson(const QJsonObject& json)
{
    if (!json.value(QStringLiteral("deviceName")).isString())
        throw std::invalid_argument("selectedPrinter has no deviceName");
    const auto optionalText = [&](const char* key) -> std::optional<QString> {
        const QJsonValue value = json.value(QLatin1String(key));
        if (value.isString())
            return value.toString();
        // A missing, null or numeric value gives none: a vendorId stored as the number 12 is
        // dropped, not turned into text.
        return std::nullopt;
    };
    return POSPrinter{json.value(QStringLiteral("deviceName")).toString(), optionalText("vendorId"),
                      optionalText("productId")};
}

} // namespace

SettingsController::~SettingsController()
{
    if (m_listening)
        InventoryAppDatabase::instance().removeListener(this);
}

void SettingsController::onInit()
{
    InventoryAppDatabase::instance().addListener(this);
    m_listening = true;
    readPrinter();
}

void SettingsController::onDBUpdate(ListenerTables table, const QString& id, ListenerEvents, const std::any&)
{
    if (table == ListenerTables::preference_info && id == enumName(Preferences::selectedPrinter))
        readPrinter();
}

QCoro::Task<void> SettingsController::readPrinter()
{
    // The controller can go while the read waits. Locking afterwards keeps it alive until the
    // printer is set, or ends the read.
    const std::weak_ptr<SettingsController> self = weak_from_this();
    try {
        const std::optional<QString> stored = co_await PreferenceDB::instance().getString(Preferences::selectedPrinter);
        const auto alive = self.lock();
        if (!stored || !alive)
            co_return;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
        // Text that does not parse gives a null document, so this catches syntax errors as well as
        // arrays.
        if (!document.isObject())
            throw std::invalid_argument("selectedPrinter is no JSON object");
        alive->printer.set(printerFromJson(document.object()));
    } catch (const std::exception& error) {
        qCWarning(lcPrint).noquote() << "The default printer cannot be read:" << error.what();
    }
}
