#include "product_editor.h"

#include "app/modules/products/views/add_product.h"
#include "app/utils/utils.h"
#include "app/widgets/hk_dialog.h"
#include "app/widgets/hk_layout.h"
#include "platform/navigation/navigator.h"
#include "platform/widgets/dialog_wait.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>

namespace ProductEditor {

namespace {

void openPage(AddProductArgs args)
{
    nav::Navigator::instance().push(
        [args] {
            auto* editor = new AddProduct(args);
            auto* page = new HKLayout(editor, editor->title());
            page->setObjectName(editor->title());
            // The save leaves the page.
            QObject::connect(
                editor, &AddProduct::saved, page, [page] { nav::Navigator::instance().close(page); },
                Qt::QueuedConnection);
            return page;
        },
        args.productId ? QStringLiteral("Update Product") : QStringLiteral("Add Product"));
}

} // namespace

void openNew(ProductType type)
{
    openPage(AddProductArgs{std::nullopt, std::nullopt, type, {}});
}

void openEdit(const QString& productId)
{
    openPage(AddProductArgs{productId, std::nullopt, std::nullopt, {}});
}

void openCopy(ProductType type, const QString& sourceId)
{
    openPage(AddProductArgs{std::nullopt, sourceId, type, {}});
}

QCoro::Task<std::optional<product_info>> openNested(ProductType type, QWidget* parent)
{
    QWidget* top = parent ? parent->window() : QApplication::activeWindow();
    QPointer<QDialog> dialog = new QDialog(top);
    dialog->setObjectName(QStringLiteral("NestedProductEditor"));
    dialog->setModal(true);
    // Sized on the application's window, not on the picker it may be opened from: the editor
    // lays its form out for that width.
    const QWidget* window = HkDialog::applicationWindow(top);
    if (window)
        dialog->resize(window->width() * 8 / 10, window->height() * 8 / 10);
    auto* layout = new QVBoxLayout(dialog);
    auto* editor =
        new AddProduct(AddProductArgs{std::nullopt, std::nullopt, type, Utils::generateRandomString(5)}, dialog);
    dialog->setWindowTitle(editor->title());
    layout->addWidget(editor);
    // A small window's four fifths may be less than the form asks for: it gets that, within the window.
    if (window)
        dialog->resize(dialog->size().expandedTo(dialog->sizeHint()).boundedTo(window->size()));
    // Kept past the dialog, which takes the editor with it.
    const std::shared_ptr<AddProductController> controller = editor->controller();
    QObject::connect(editor, &AddProduct::saved, dialog, &QDialog::accept, Qt::QueuedConnection);
    dialog->open();
    co_await nav::dialogFinished(dialog);
    if (dialog)
        dialog->deleteLater();
    co_return type == ProductType::purchase ? controller->lastSavedPurchaseProduct : controller->lastSavedSalesProduct;
}

} // namespace ProductEditor
