/*
 * Opens a searchable picker over the controller's catalogue and hands each picked row back to the
 * controller, which owns the document's lines. The dialog gets its behaviour from callbacks made
 * before it exists, so they share two small holders: the products now listed and a guarded pointer
 * to the dialog. Every search rebuilds the list, and rows whose product has a line are marked. A
 * product missing from the catalogue goes through a nested editor, then joins the catalogue and
 * takes the same selection path as a picked row.
 */
#include "select_product.h"

#include "app/modules/inventory/controllers/add_doc_controller.h"
#include "app/widgets/focus_next.h"
#include "app/connection/user_access.h"
#include "app/widgets/pick_list_dialog.h"
#include "app/widgets/screens.h"
#include "platform/state/bound_task.h"
#include "app/domain/log_categories.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <algorithm>

SelectProroduct::SelectProroduct(std::shared_ptr<AddDocController> controller, QWidget* parent)
    : QPushButton(QStringLiteral("Select Product"), parent), m_controller(std::move(controller))
{
    setObjectName(QStringLiteral("SelectProduct"));
    setAutoDefault(false);
    // Read once at construction: a controller that is editing at this point leaves the button
    // disabled.
    setEnabled(!m_controller->isEdit());
    connect(this, &QPushButton::clicked, this, [this] { selectProductDialog(); });
}

PickListDialog* SelectProroduct::selectProductDialog()
{
    // The callbacks hold their own share of the controller, so they don't reach it through the
    // button.
    const std::shared_ptr<AddDocController> controller = m_controller;
    const bool mayCreate = PermissionsManager::checkModuleAccess(AccessLevel::create, ModuleKey::product);
    auto shown = std::make_shared<QList<product_info>>();
    // Filled after the constructor returns, because the callbacks need the dialog's address before
    // there is one.
    auto picker = std::make_shared<QPointer<PickListDialog>>();
    QPointer<SelectProroduct> self = this;
    auto* created = new PickListDialog(
        QStringLiteral("Select Product"), QStringLiteral("Search Product"),
        [controller, shown](const QString& term) {
            const QString wanted = term.trimmed();
            // `shown` must stay row for row in step with the returned entries, since the pick
            // callback looks up its index there. If a search leaves only the fifth product, index
            // 0 means that product.
            shown->clear();
            QList<PickListEntry> entries;
            for (const product_info& product : controller->catalogue.values()) {
                if (!PickListDialog::matches(product.name, wanted) && !PickListDialog::matches(product.code, wanted))
                    continue;
                shown->append(product);
                const bool hasLine = std::any_of(controller->lines.cbegin(), controller->lines.cend(),
                                                 [&](const DocProduct& line) { return line.productId == product.id; });
                entries.append(PickListEntry{product.name, product.code, hasLine});
            }
            return entries;
        },
        [controller, shown, picker](int index) {
            (void)rx::runThenCallback(
                controller->onProductSelected(shown->at(index)), rx::Owner(controller),
                [picker] {
                    if (*picker)
                        (*picker)->refresh();
                },
                rx::LogError{lcInventory, "product line:"});
        },
        mayCreate ? QStringLiteral("Add New Product") : QString(),
        [self, picker] {
            if (self)
                (void)self->addNewProduct(*picker);
        },
        window());
    *picker = created;
    created->setAttribute(Qt::WA_DeleteOnClose);
    // The lines picked so far stay; the focus goes on past this button.
    connect(created->cancelButton(), &QPushButton::clicked, this, [self] {
        // The zero timer lets the click finish closing the dialog before the focus moves.
        QTimer::singleShot(0, self, [self] {
            if (self)
                focusNext(self);
        });
    });
    // open() does not block, so the caller gets a live dialog that deletes itself once closed.
    created->open();
    created->search()->setFocus();
    Q_EMIT pickerShown(created);
    return created;
}

QCoro::Task<void> SelectProroduct::addNewProduct(PickListDialog* pickerDialog)
{
    const std::shared_ptr<AddDocController> controller = m_controller;
    // The picker may be closed and deleted while the editor is open, so it is checked again after
    // the waits.
    QPointer<PickListDialog> picker = pickerDialog;
    const ProductType type = controller->docType() == DocTypes::inward ? ProductType::purchase : ProductType::sales;
    QCoro::Task<std::optional<product_info>> editing = Screens::ask(NestedProductEditorRequest{type, picker});
    const std::optional<product_info> saved = co_await std::move(editing);
    if (!saved)
        co_return;
    // Appended before the selection, so that a refused product is still found by the refresh
    // below.
    controller->catalogue.append(*saved);
    QCoro::Task<void> adding = controller->onProductSelected(*saved);
    co_await std::move(adding);
    // Only a product that got its line closes the picker: single mode may refuse it, and the
    // user then picks again from the list that now holds it.
    const bool added = std::any_of(controller->lines.cbegin(), controller->lines.cend(),
                                   [&](const DocProduct& line) { return line.productId == saved->id; });
    if (picker && added)
        picker->accept();
    else if (picker)
        picker->refresh();
}
