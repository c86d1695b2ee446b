#include "settings_openers.h"

#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "app/widgets/titled_page.h"
#include "platform/navigation/navigator.h"
#include "platform/widgets/dialog_wait.h"

#include <QLabel>
#include <QPushButton>

namespace {

SettingsOpeners::Opener& labelPrintConfig()
{
    static SettingsOpeners::Opener opener;
    return opener;
}
SettingsOpeners::Opener& productSpecs()
{
    static SettingsOpeners::Opener opener;
    return opener;
}
SettingsOpeners::Opener& clientDetails()
{
    static SettingsOpeners::Opener opener;
    return opener;
}
SettingsOpeners::AddCategoryOpener& addCategory()
{
    static SettingsOpeners::AddCategoryOpener opener;
    return opener;
}

// A dialog frame with the screen's title and nothing to do but close it.
HkDialog* placeholderDialog(const QString& title)
{
    auto* close = GetViews::dialogButton(QStringLiteral("Close"), true);
    QWidget* parent = GetViews::frontWindow();
    auto* dialog = new HkDialog(title, new QLabel(title), {close}, 500, 600, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->open();
    return dialog;
}

} // namespace

void SettingsOpeners::setLabelPrintConfigOpener(Opener opener)
{
    labelPrintConfig() = std::move(opener);
}
void SettingsOpeners::setProductSpecsOpener(Opener opener)
{
    productSpecs() = std::move(opener);
}
void SettingsOpeners::setClientDetailsOpener(Opener opener)
{
    clientDetails() = std::move(opener);
}
void SettingsOpeners::setAddCategoryOpener(AddCategoryOpener opener)
{
    addCategory() = std::move(opener);
}

void SettingsOpeners::openLabelPrintConfig()
{
    if (labelPrintConfig())
        labelPrintConfig()();
    else
        placeholderDialog(QStringLiteral("Label Print Config"));
}

void SettingsOpeners::openProductSpecs()
{
    if (productSpecs())
        productSpecs()();
    else
        placeholderDialog(QStringLiteral("Product Specifications"));
}

void SettingsOpeners::openClientDetails()
{
    if (clientDetails())
        clientDetails()();
    else
        nav::Navigator::instance().push([] { return new TitledPage(QStringLiteral("Customer Register")); });
}

QCoro::Task<std::optional<category_info>> SettingsOpeners::openAddCategory(ProductType shownType)
{
    if (addCategory()) {
        std::optional<category_info> added = co_await addCategory()(shownType);
        co_return added;
    }
    HkDialog* dialog = placeholderDialog(QStringLiteral("Add Category"));
    co_await nav::dialogFinished(dialog);
    co_return std::nullopt;
}
