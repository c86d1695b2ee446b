/*
 * Implements a button that lets the user pick a product in a searchable dialog. A click reads the
 * products asynchronously, then openPicker shows them, filtering by name or code as the term
 * changes. The choice goes to the m_onPicked callback, and the current product is asked for
 * through m_current. The dialog's callbacks share the last filtered list, which turns a row index
 * back into a product.
 */
#include "report_select_product.h"

#include "app/database/models/product_db.h"
#include "app/widgets/pick_list_dialog.h"
#include "platform/state/bound_task.h"
#include "app/domain/log_categories.h"

#include <QLineEdit>
#include <QPointer>

#include <memory>

ReportSelectProduct::ReportSelectProduct(std::function<std::optional<product_info>()> current, Picked onPicked,
                                         QWidget* parent)
    : QPushButton(parent), m_current(std::move(current)), m_onPicked(std::move(onPicked))
{
    setObjectName(QStringLiteral("ReportSelectProduct"));
    setAutoDefault(false);
    showProduct(m_current());
    connect(this, &QPushButton::clicked, this, [this] { (void)selectProductDialog(); });
}

void ReportSelectProduct::showProduct(const std::optional<product_info>& product)
{
    setText(product ? product->name : QStringLiteral("Select Product"));
}

// Keeps the incoming order and lists a product once even if both name and code match.
QList<product_info> ReportSelectProduct::matching(const QList<product_info>& products, const QString& term)
{
    const QString wanted = term.trimmed();
    QList<product_info> found;
    for (const product_info& product : products) {
        if (PickListDialog::matches(product.name, wanted) || PickListDialog::matches(product.code, wanted))
            found.append(product);
    }
    return found;
}

QCoro::Task<void> ReportSelectProduct::selectProductDialog()
{
    return rx::runThenCallback(
        ProductDB::instance().getAllProducts(), rx::Owner(this),
        [this](QList<product_info> products) { openPicker(std::move(products)); },
        rx::LogError{lcReports, "The products to pick from cannot be read:"});
}

PickListDialog* ReportSelectProduct::openPicker(QList<product_info> products)
{
    // The dialog's callbacks may run after this button is gone, so they check this pointer first.
    QPointer<ReportSelectProduct> self = this;
    const std::optional<product_info> current = m_current();
    const QString currentId = current ? current->id : QString();
    // Must hold exactly the entries last returned, since the dialog reports a choice as an index
    // into them.
    auto shown = std::make_shared<QList<product_info>>();
    // The pick callback needs the dialog before it exists, so it captures this holder, which is
    // filled after construction.
    auto picker = std::make_shared<QPointer<PickListDialog>>();
    auto* created = new PickListDialog(
        QStringLiteral("Select Product"), QStringLiteral("Search Product"),
        [products = std::move(products), shown, currentId](const QString& term) {
            *shown = matching(products, term);
            QList<PickListEntry> entries;
            for (const product_info& product : *shown)
                entries.append(PickListEntry{product.name, product.code,
                                             product.id == currentId ? std::optional(true) : std::nullopt});
            return entries;
        },
        [self, shown, picker](int index) {
            // Copied first, so the product does not depend on the list while the dialog closes.
            const product_info chosen = shown->at(index);
            if (*picker)
                (*picker)->accept();
            if (self)
                self->m_onPicked(chosen);
        },
        QString(), {}, window());
    *picker = created;
    created->setAttribute(Qt::WA_DeleteOnClose);
    // The focus comes back to the button, so that Tab goes on to the dates.
    connect(created, &QDialog::finished, this, [self] {
        if (self)
            self->setFocus();
    });
    // open() returns at once, so the focus can be set and the signal sent while the dialog is
    // showing.
    created->open();
    created->search()->setFocus();
    Q_EMIT pickerShown(created);
    return created;
}
