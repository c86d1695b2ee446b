#include "dashboard_select_product.h"

#include "app/modules/dashboard/controllers/dashboard_controller.h"
#include "platform/state/bound_task.h"
#include "app/domain/log_categories.h"
#include "platform/widgets/item_choice.h"

#include <QApplication>
#include <QDebug>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

DashboardSelectProduct::DashboardSelectProduct(std::shared_ptr<DashboardController> controller, QWidget* parent)
    : QPushButton(parent), m_controller(std::move(controller))
{
    setObjectName(QStringLiteral("DashboardSelectProduct"));
    setFixedSize(200, 40);
    setStyleSheet(QStringLiteral(
        "#DashboardSelectProduct { background: #1e88e5; color: white; border-radius: 20px; padding: 0 12px; }"
        "#DashboardSelectProduct:focus { border: 2px solid #0d47a1; }"));
    const auto label = [this] {
        const auto& chosen = m_controller->selectedProduct();
        setText(chosen ? chosen->name : QStringLiteral("Select Product"));
    };
    m_controller->selectedProduct.listen(this, label);
    label();
    connect(this, &QPushButton::clicked, this, &DashboardSelectProduct::openPicker);
}

void DashboardSelectProduct::openPicker()
{
    rx::runThenCallback(
        m_controller->loadProductChoices(), this,
        [this](QList<product_info> products) {
            auto* dialog = new ProductPickerDialog(
                products,
                [self = QPointer<DashboardSelectProduct>(this),
                 controller = m_controller](const product_info& product) {
                    controller->onProductSelected(product);
                    // After the closing dialog has handed the focus back to where it was.
                    if (self)
                        QTimer::singleShot(0, self, [self] { self->setFocus(); });
                },
                window());
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
            dialog->search()->setFocus();
            Q_EMIT pickerShown(dialog);
        },
        rx::LogError{lcApp, "The products cannot be read:"});
}

ProductPickerDialog::ProductPickerDialog(QList<product_info> products,
                                         std::function<void(const product_info&)> onChosen, QWidget* parent)
    : ProductPickerDialog(std::move(products), std::move(onChosen), parent, new QWidget,
                          new QPushButton(QStringLiteral("Close")))
{
}

ProductPickerDialog::ProductPickerDialog(QList<product_info> products,
                                         std::function<void(const product_info&)> onChosen, QWidget* parent,
                                         QWidget* body, QPushButton* close)
    : HkDialog(QStringLiteral("Select Product"), body, {close}, 500, 600, parent),
      m_products(std::move(products)),
      m_onChosen(std::move(onChosen)),
      m_search(new QLineEdit(body)),
      m_list(new QListWidget(body))
{
    // Enter belongs to the search and the entries, not to "Close".
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    body->setFixedHeight(480);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    m_search->setPlaceholderText(QStringLiteral("Search Product"));
    m_search->addAction(QIcon::fromTheme(QStringLiteral("edit-find")), QLineEdit::LeadingPosition);
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { background: #eeeeee; border: none; border-radius: 8px; padding: 8px; }"));
    column->addWidget(m_search);
    column->addWidget(m_list, 1);
    m_search->installEventFilter(this);
    m_list->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, &ProductPickerDialog::filter);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { choose(0); });
    nav::onItemChosen(m_list, [this](const QModelIndex& index) { choose(index.row()); });
    filter();
}

void ProductPickerDialog::filter()
{
    m_shown.clear();
    m_list->clear();
    for (const product_info& product : std::as_const(m_products)) {
        if (!DashboardController::productMatches(product, m_search->text()))
            continue;
        m_shown.append(product);
        m_list->addItem(product.name + QLatin1Char('\n') + product.code);
    }
}

void ProductPickerDialog::choose(int row)
{
    if (row < 0 || row >= m_shown.size())
        return;
    const product_info product = m_shown.at(row);
    accept();
    m_onChosen(product);
}

bool ProductPickerDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Arrow Down leaves the search for the list, Arrow Up at the list's top goes back to it.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == m_search && key == Qt::Key_Down && m_list->count() > 0) {
            m_list->setFocus();
            m_list->setCurrentRow(0);
            return true;
        }
        if (watched == m_list && key == Qt::Key_Up && m_list->currentRow() <= 0) {
            m_search->setFocus();
            return true;
        }
    }
    return HkDialog::eventFilter(watched, event);
}
