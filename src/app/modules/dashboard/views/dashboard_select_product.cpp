/*
 * Shows the chosen product on a button and lets the user pick another in a searchable dialog. A
 * click reads the products first, and the dialog is made once they have arrived. The dialog
 * filters its own copy of them and reports the choice through a callback to the controller, whose
 * selectedProduct then updates the button's text. Inside the dialog an event filter joins the
 * search field, the list and the other controls into one path for the arrow keys.
 */
#include "dashboard_select_product.h"

#include "app/modules/dashboard/controllers/dashboard_controller.h"
#include "app/widgets/get_views.h"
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
    // The style sheet selects by this name, so the two have to stay the same.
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
    // Gives the button its first text; later changes come through the listener.
    label();
    connect(this, &QPushButton::clicked, this, &DashboardSelectProduct::openPicker);
}

void DashboardSelectProduct::openPicker()
{
    rx::runThenCallback(
        m_controller->loadProductChoices(), this,
        [this](QList<product_info> products) {
            // The dialog belongs to the window, so it may outlive this button. The callback
            // therefore holds the controller by shared pointer and the button by QPointer: the
            // choice still takes effect if the button is gone, and only the focus step is skipped.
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
            // open() returns at once, so the dialog has to delete itself when it closes.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
            dialog->search()->setFocus();
            Q_EMIT pickerShown(dialog);
        },
        rx::LogError{lcApp, "The products cannot be read:"});
}

namespace {
// The search and the list ask for a box of 500 by 500; in a smaller window the dialog gives
// them what room it has.
class PickerBox : public QWidget {
public:
    QSize sizeHint() const override { return {500, 500}; }
};
} // namespace

ProductPickerDialog::ProductPickerDialog(QList<product_info> products,
                                         std::function<void(const product_info&)> onChosen, QWidget* parent)
    : ProductPickerDialog(std::move(products), std::move(onChosen), parent, new PickerBox,
                          GetViews::dialogButton(QStringLiteral("Close"), true))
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
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    m_search->setPlaceholderText(QStringLiteral("Search Product"));
    m_search->addAction(QIcon::fromTheme(QStringLiteral("edit-find")), QLineEdit::LeadingPosition);
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { background: #eeeeee; border: none; border-radius: 8px; padding: 8px; }"));
    column->addWidget(m_search);
    column->addWidget(m_list, 1);
    // Both widgets handle the arrow keys themselves, so the dialog has to see those keys before
    // they do.
    m_search->installEventFilter(this);
    m_list->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, &ProductPickerDialog::filter);
    // Enter in the search takes the first match; with no match choose() finds no row 0 and the
    // dialog stays open.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { choose(0); });
    nav::onItemChosen(m_list, [this](const QModelIndex& index) { choose(index.row()); });
    // The search is still empty, so this first call lists all products.
    filter();
}

// Rebuilds m_shown and the list together. Row n of the list has to be entry n of m_shown, because
// choose() gets nothing but a row number.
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
    // The dialog closes before the callback runs, which lets the callback queue its own focus
    // change after the one made by closing. Deletion on close is deferred, so m_onChosen can still
    // be called here.
    accept();
    m_onChosen(product);
}

// The focus chain is a ring, so the walk ends when it is back at its start, and null then means
// that no other control takes the focus. The chain can also hold widgets of other windows, hence
// the check of window().
QWidget* ProductPickerDialog::neighbour(QWidget* from, bool next) const
{
    // The frame around the box (its scroll area) takes the focus too, but holds no control of
    // its own.
    for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w->window() == this && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && !w->isAncestorOf(m_search))
            return w;
    }
    return nullptr;
}

bool ProductPickerDialog::eventFilter(QObject* watched, QEvent* event)
{
    // In the search and the list, Arrow Down and Up go to the next and the previous control; the
    // list's entries count one by one, so the keys walk through them and on past either end.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool down = key->key() == Qt::Key_Down;
        // With a modifier held, the arrow keys keep their usual meaning.
        if ((down || key->key() == Qt::Key_Up) && key->modifiers() == Qt::NoModifier
            && (watched == m_search || watched == m_list)) {
            const int last = m_list->count() - 1;
            const int row = m_list->currentRow();
            if (watched == m_search && down && last >= 0) {
                // The row is set after the focus, so the walk starts at the first entry whichever
                // row was current before.
                m_list->setFocus(Qt::TabFocusReason);
                m_list->setCurrentRow(0);
            } else if (watched == m_list && !down && row <= 0) {
                m_search->setFocus(Qt::BacktabFocusReason);
            } else if (watched == m_list && (down ? row < last : row > 0)) {
                m_list->setCurrentRow(down ? row + 1 : row - 1);
            } else if (QWidget* next = neighbour(static_cast<QWidget*>(watched), down)) {
                next->setFocus(down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            }
            // The key is used up even when no neighbour was found; otherwise the list would act on
            // it as well and move a second time.
            return true;
        }
    }
    return HkDialog::eventFilter(watched, event);
}
