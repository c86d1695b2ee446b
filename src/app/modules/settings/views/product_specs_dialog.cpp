/*
 * Shows the product specifications for sales and purchase in a dialog, where a user with the right
 * can add and delete them. The state lives in a shared ProductSpecsManager: the buttons change the
 * manager, and its observables redraw the switch and the rows. getDialog starts the manager before
 * it builds anything and stops it after the dialog has closed. The handlers, those of the add
 * dialog included, hold shared pointers to the manager, so it lasts as long as they do.
 */
#include "product_specs_dialog.h"

#include "app/modules/settings/controllers/product_specs_manager.h"
#include "app/modules/settings/controllers/settings_access.h"
#include "app/widgets/form_line_edit.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "platform/widgets/asker.h"
#include "platform/widgets/dialog_wait.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

// The sync sign of a list: a cloud with a tick once uploaded, a clock while waiting.
QString syncSign(int state)
{
    // Only 0 counts as uploaded; any other state shows the clock.
    return state == 0 ? QStringLiteral("☁✓") : QStringLiteral("🕒");
}

// The field edits the manager's newName, so the text belongs to the manager and not to this
// dialog. The submit handler's shared pointer keeps the manager there for as long as the field can
// use it.
void openAddDialog(const std::shared_ptr<ProductSpecsManager>& manager, QWidget* parent)
{
    auto* body = new QWidget;
    body->setMaximumWidth(350);
    auto* column = new QVBoxLayout(body);
    auto* field = new FormLineEdit(manager->newName, QStringLiteral("Default Specification"), body);
    column->addWidget(field);
    auto* cancel = GetViews::dialogButton(QStringLiteral("Cancel"), true);
    auto* save = GetViews::dialogButton(QStringLiteral("Save"), false);
    // Push buttons in a QDialog answer Enter by default. That is turned off here because the field
    // has its own submit handler below.
    cancel->setAutoDefault(false);
    save->setAutoDefault(false);
    auto* dialog = new HkDialog(QStringLiteral("Add Specification"), body, {cancel, save}, 420, 300, parent);
    dialog->setObjectName(QStringLiteral("AddDefaultSpecificationDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog closes only when onSubmit() returns true; otherwise it stays open for another
    // try.
    const auto submit = [manager, dialog] {
        if (manager->onSubmit())
            dialog->accept();
    };
    field->setOnSubmit(submit);
    QObject::connect(save, &QPushButton::clicked, dialog, submit);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->open();
    field->lineEdit()->setFocus();
}

} // namespace

namespace ProductSpecsDialog {

QCoro::Task<void> getDialog(QWidget* parent)
{
    auto manager = std::make_shared<ProductSpecsManager>();
    // Noted before the wait: if the screen that asked goes while start() runs, no dialog is
    // opened.
    const rx::Owner asker = nav::askingScreen();
    QCoro::Task<void> starting = manager->start();
    co_await std::move(starting);
    if (!asker.alive())
        co_return;
    QWidget* top = parent ? parent->window() : QApplication::activeWindow();
    // Decided once at opening, for the size of the switch and its font. A window of exactly 600
    // counts as narrow, and having no window counts as wide.
    const bool wide = !top || top->width() > 600;

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    if (!manager->canWrite) {
        auto* notice = new QLabel(SettingsAccess::refusal, body);
        notice->setObjectName(QStringLiteral("readOnlyNotice"));
        column->addWidget(notice);
    }
    auto* toggle = new QWidget(body);
    // A type switch: its halves take the switch's size, not a lone button's least height.
    toggle->setObjectName(QStringLiteral("TypeToggle"));
    toggle->setFixedSize(wide ? 270 : 250, wide ? 30 : 45);
    auto* toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(0, 0, 0, 0);
    toggleRow->setSpacing(0);
    auto* sales = new QPushButton(toggle);
    auto* purchase = new QPushButton(toggle);
    sales->setObjectName(QStringLiteral("SalesSegment"));
    purchase->setObjectName(QStringLiteral("PurchaseSegment"));
    for (QPushButton* segment : {sales, purchase}) {
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setProperty("outlined", true);
        toggleRow->addWidget(segment);
    }
    column->addWidget(toggle, 0, Qt::AlignHCenter);
    auto* list = new QWidget(body);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    column->addWidget(list);
    column->addStretch();

    // Redraws both halves from the manager's state alone, so it suits a change of type, a change
    // of sync state and the first drawing alike.
    const auto showToggle = [manager, sales, purchase, wide] {
        for (auto [segment, type, label, state] :
             {std::tuple{sales, ProductType::sales, QStringLiteral("Sales"), manager->salesSyncState()},
              std::tuple{purchase, ProductType::purchase, QStringLiteral("Purchase"), manager->purchaseSyncState()}}) {
            segment->setText(label + QLatin1Char(' ') + syncSign(state));
            segment->setProperty("syncState", state);
            segment->setChecked(manager->shownType() == type);
            QFont font = segment->font();
            font.setPixelSize(wide ? 15 : 12);
            font.setBold(manager->shownType() == type);
            segment->setFont(font);
        }
    };
    const auto showList = [manager, list, rows] {
        // takeAt() hands over the layout item but does not delete its widget, so both are deleted.
        // A row left undeleted would remain a child of `list` beside the new ones.
        while (QLayoutItem* item = rows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const QStringList names =
            manager->shownType() == ProductType::sales ? manager->salesNames() : manager->purchaseNames();
        for (const QString& name : names) {
            auto* line = new QWidget(list);
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(4, 2, 4, 2);
            row->addWidget(new QLabel(name, line), 1);
            auto* remove = new QToolButton(line);
            remove->setObjectName(QStringLiteral("DeleteMark"));
            remove->setText(QStringLiteral("🗑"));
            remove->setAccessibleName(QStringLiteral("Delete ") + name);
            remove->setEnabled(manager->canWrite);
            // The handler only tells the manager; the row itself goes when a change of the names
            // runs showList. The name is copied, since the list it came from is local to showList.
            QObject::connect(remove, &QToolButton::clicked, line, [manager, name] { manager->removeName(name); });
            row->addWidget(remove);
            rows->addWidget(line);
        }
    };
    // A change of type needs both redraws, as it moves the bold half and swaps the rows. The sync
    // states concern only the switch, and the names only the rows.
    manager->shownType.listen(body, showToggle);
    manager->salesSyncState.listen(body, showToggle);
    manager->purchaseSyncState.listen(body, showToggle);
    manager->shownType.listen(body, showList);
    manager->salesNames.listen(body, showList);
    manager->purchaseNames.listen(body, showList);
    showToggle();
    showList();
    QObject::connect(sales, &QPushButton::clicked, body, [manager] { manager->shownType.set(ProductType::sales); });
    QObject::connect(purchase, &QPushButton::clicked, body,
                     [manager] { manager->shownType.set(ProductType::purchase); });
    // Clicking a checkable button flips its check, even on the half already shown, so the checks
    // are set again from shownType after each click. Qt runs slots in the order they were
    // connected, so these must follow the connections above to see the new type.
    QObject::connect(sales, &QPushButton::clicked, body, showToggle);
    QObject::connect(purchase, &QPushButton::clicked, body, showToggle);

    auto* close = GetViews::dialogButton(QStringLiteral("Close"), true);
    auto* add = GetViews::dialogButton(QStringLiteral("Add"), false);
    close->setAutoDefault(false);
    add->setAutoDefault(false);
    add->setEnabled(manager->canWrite);
    QPointer<QDialog> dialog =
        new HkDialog(QStringLiteral("Product Specifications"), body, {close, add}, 500, 600, top);
    dialog->setObjectName(QStringLiteral("ProductSpecsDialog"));
    QObject::connect(close, &QPushButton::clicked, dialog.data(), &QDialog::accept);
    // Opened with this dialog as its parent, so the add dialog stays in front of it.
    QObject::connect(add, &QPushButton::clicked, dialog.data(), [manager, dialog] { openAddDialog(manager, dialog); });
    dialog->open();
    co_await nav::dialogFinished(dialog);
    // Waits for the dialog to close, so the manager keeps running while its lists are on screen.
    manager->stop();
    // The dialog is deleted here once the wait is over. The guard covers a dialog that has already
    // gone, for instance along with its parent window.
    if (dialog)
        dialog->deleteLater();
}

} // namespace ProductSpecsDialog
