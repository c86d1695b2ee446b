/*
 * Runs the dialog for a new category as one coroutine that ends when the dialog has closed. The
 * fields, the button handlers and the coroutine share one form through shared_ptr, so a save in
 * flight keeps it alive. The Add button and the name field's submit both lead to saveAndClose,
 * which closes the dialog only after a successful save.
 */
#include "add_category_dialog.h"

#include "app/modules/products/controllers/add_category_form.h"
#include "app/modules/products/views/type_toggle.h"
#include "app/widgets/form_line_edit.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "platform/widgets/dialog_wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// The arguments are copies because the coroutine frame has to keep them across the await; the
// lambdas that start it don't wait for it.
QCoro::Task<void> saveAndClose(std::shared_ptr<AddCategoryForm> form, QPointer<QDialog> dialog)
{
    if (!dialog || dialog->property("saving").toBool())
        co_return;
    // Turns away a second click or submit while a save is pending. A save that yields nothing
    // clears the flag and leaves the dialog open for another try.
    dialog->setProperty("saving", true);
    const std::optional<category_info> created = co_await form->save();
    if (!dialog)
        co_return;
    dialog->setProperty("saving", false);
    if (created)
        dialog->accept();
}

} // namespace

QCoro::Task<std::optional<category_info>> AddCategoryDialog::getDialog(ProductType type, QWidget* parent)
{
    auto form = std::make_shared<AddCategoryForm>(type);
    QWidget* window = parent ? parent->window() : QApplication::activeWindow();
    auto* content = new QWidget;
    // Sized on the application's window, not on the picker it may be opened from.
    const QWidget* room = HkDialog::applicationWindow(window);
    // A window 1000 wide gives 300, one of 700 gives 210 raised to 300, and one of 500 takes the
    // narrow branch: 452.
    const bool wide = room && room->width() > 600;
    // Never narrower than the type toggle (250 pixels) and its margins.
    content->setFixedWidth(room ? (wide ? qMax(room->width() * 3 / 10, 300) : room->width() - 48) : 360);
    auto* column = new QVBoxLayout(content);
    auto* toggle = new TypeToggle(form->type, wide, content);
    column->addWidget(toggle, 0, Qt::AlignHCenter);
    auto* name = new FormLineEdit(form->name, QStringLiteral("Category Name"), content);
    column->addWidget(name);
    auto* cancel = GetViews::dialogButton(QStringLiteral("Cancel"), true);
    auto* add = GetViews::dialogButton(QStringLiteral("Add"), false);
    QPointer<QDialog> dialog =
        new HkDialog(QStringLiteral("Add New Category"), content, {cancel, add}, 900, 600, window);
    dialog->setObjectName(QStringLiteral("AddCategoryDialog"));
    cancel->setAutoDefault(false);
    add->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    QObject::connect(add, &QPushButton::clicked, dialog.data(), [form, dialog] { saveAndClose(form, dialog); });
    name->setOnSubmit([form, dialog] { saveAndClose(form, dialog); });
    dialog->open();
    name->lineEdit()->setFocus();
    co_await nav::dialogFinished(dialog);
    if (dialog)
        dialog->deleteLater();
    // Read from the form, so it does not matter whether the dialog still exists.
    co_return form->created;
}
