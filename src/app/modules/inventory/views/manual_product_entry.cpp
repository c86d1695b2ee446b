/*
 * Provides a "+" button that opens a dialog for picking a product and then one of its batches. A
 * click creates a fresh model over the given rows and callback, waits for it to load, and only
 * then builds the dialog. In the dialog, taps go to the model, and its changed values redraw the
 * lists or turn the page. The model is kept alive by the handlers that share it.
 */
#include "manual_product_entry.h"

#include "app/modules/inventory/controllers/manual_product_entry_model.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "app/domain/log_categories.h"
#include "platform/widgets/item_choice.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// One line of a list: its words at the left and, at the right, a chip with its figure, drawn by
// the theme in the red accent when there is nothing to give.
void lineItem(const QString& text, const QString& detail, int figure, QListWidget* list)
{
    // Giving the list as parent already appends the item, so no separate add is needed.
    auto* item = new QListWidgetItem(list);
    // The words are drawn by a widget laid over the item, which itself has no text. This gives
    // assistive tools something to read, for example "Shirt 12"; the detail is left out.
    item->setData(Qt::AccessibleTextRole, QString(text + QLatin1Char(' ') + QString::number(figure)));
    auto* line = new QWidget();
    line->setObjectName(QStringLiteral("stockLine"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(6, 4, 6, 4);
    auto* words = new QVBoxLayout();
    words->setSpacing(0);
    words->addWidget(new QLabel(text, line));
    if (!detail.isEmpty())
        words->addWidget(new QLabel(detail, line));
    row->addLayout(words, 1);
    auto* chip = new QLabel(QString::number(figure), line);
    chip->setObjectName(QStringLiteral("StockChip"));
    // True for 0 and for a negative figure. The theme's style selects on this property.
    chip->setProperty("empty", figure < 1);
    chip->setAlignment(Qt::AlignCenter);
    row->addWidget(chip, 0, Qt::AlignVCenter);
    // The list does not measure the widget, so the item takes over its size once all labels are
    // in.
    item->setSizeHint(line->sizeHint());
    list->setItemWidget(item, line);
}

// Builds and shows the dialog over `model`; the model lives as long as the dialog.
void showDialog(QWidget* over, std::shared_ptr<ManualProductEntryModel> model)
{
    auto* body = new QWidget();
    auto* pages = new QStackedWidget(body);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(pages);

    auto* productPage = new QWidget();
    auto* productColumn = new QVBoxLayout(productPage);
    auto* productSearch = new QLineEdit();
    productSearch->setObjectName(QStringLiteral("Search Product"));
    productSearch->setPlaceholderText(QStringLiteral("Search Product"));
    auto* productList = new QListWidget();
    productList->setObjectName(QStringLiteral("productList"));
    auto* autoSwitch = new QCheckBox(QStringLiteral("Auto Select Batch"));
    // Set before the toggled signal is connected, so taking over the model's setting does not
    // write it back.
    autoSwitch->setChecked(model->autoSelect());
    productColumn->addWidget(productSearch);
    productColumn->addWidget(productList, 1);
    productColumn->addWidget(autoSwitch);
    pages->addWidget(productPage);

    auto* batchPage = new QWidget();
    auto* batchColumn = new QVBoxLayout(batchPage);
    auto* batchRow = new QHBoxLayout();
    auto* backButton = new QPushButton(QStringLiteral("←"));
    backButton->setObjectName(QStringLiteral("backToProducts"));
    // In a dialog, Enter in a search field would press an auto-default button and here lead back
    // to the products.
    backButton->setAutoDefault(false);
    auto* batchSearch = new QLineEdit();
    batchSearch->setObjectName(QStringLiteral("Search Batch"));
    batchSearch->setPlaceholderText(QStringLiteral("Search Batch"));
    batchRow->addWidget(backButton);
    batchRow->addWidget(batchSearch, 1);
    auto* batchList = new QListWidget();
    batchList->setObjectName(QStringLiteral("batchList"));
    batchColumn->addLayout(batchRow);
    batchColumn->addWidget(batchList, 1);
    pages->addWidget(batchPage);

    QPushButton* done = GetViews::dialogButton(QStringLiteral("Done"), false);
    auto* dialog =
        new HkDialog(ManualProductEntryModel::productTitle, body, {done}, 500, 700, over ? over->window() : nullptr);
    dialog->setObjectName(QStringLiteral("ManualProductEntry"));
    // Closing deletes the dialog, which is also the context of the connections and listeners
    // below; they end with it and let go of the model.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->resize(500, 700);

    // The list is redrawn in full from the model and the current search text. The tap handlers
    // below depend on this: the same call with the same text gives the rows in the order shown.
    const auto showProducts = [model, productList, productSearch] {
        productList->clear();
        for (const ProductWithStockStatus& line : model->shownProducts(productSearch->text()))
            lineItem(line.product.name, line.product.code, line.stock, productList);
    };
    const auto showBatches = [model, batchList, batchSearch] {
        batchList->clear();
        for (const DashboardBatchItemByStage& batch : model->shownBatches(batchSearch->text()))
            lineItem(batch.batchNo, QString(), model->dispatchableCount(batch), batchList);
    };
    // The page follows from chosenProductId alone: empty means products, anything else means
    // batches. Title and focus change with it, so typing goes to the search field in view.
    const auto showPage = [model, pages, dialog, productSearch, batchSearch] {
        const bool batchView = !model->chosenProductId().isEmpty();
        pages->setCurrentIndex(batchView ? 1 : 0);
        dialog->setTitle(batchView ? ManualProductEntryModel::batchTitle : ManualProductEntryModel::productTitle);
        (batchView ? batchSearch : productSearch)->setFocus();
    };
    QObject::connect(productSearch, &QLineEdit::textChanged, dialog, showProducts);
    QObject::connect(batchSearch, &QLineEdit::textChanged, dialog, showBatches);
    model->products.listen(dialog, showProducts);
    model->batches.listen(dialog, showBatches);
    model->chosenProductId.listen(dialog, showPage);
    QObject::connect(autoSwitch, &QCheckBox::toggled, dialog, [model](bool on) { model->setAutoSelect(on); });
    // The items carry no product, so the row number is looked up in a freshly filtered list. The
    // range test covers a list that has become shorter: row 3 of a list with three entries is
    // ignored.
    nav::onItemChosen(productList, [model, productSearch](const QModelIndex& index) {
        const QList<ProductWithStockStatus> shown = model->shownProducts(productSearch->text());
        if (index.row() >= 0 && index.row() < shown.size())
            model->tapProduct(shown.at(index.row()));
    });
    // Works as for the products, with the search text of the batch page.
    nav::onItemChosen(batchList, [model, batchSearch](const QModelIndex& index) {
        const QList<DashboardBatchItemByStage> shown = model->shownBatches(batchSearch->text());
        if (index.row() >= 0 && index.row() < shown.size())
            model->tapBatch(shown.at(index.row()));
    });
    // Does not turn the page itself; showPage does so when the model changes chosenProductId.
    QObject::connect(backButton, &QPushButton::clicked, dialog, [model] { model->back(); });
    QObject::connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    // The products were loaded before the dialog was built, so no change would announce them. The
    // batch list is left to its listener.
    showProducts();
    // Returns at once, unlike exec(), so what the handlers need must be held by them and not by
    // this function.
    dialog->open();
    productSearch->setFocus();
}

} // namespace

ManualProductEntry::ManualProductEntry(const rx::RxList<StockActionRowData>& rows,
                                       std::function<void(const QString&)> onCode, QWidget* parent)
    : QToolButton(parent), m_rows(rows), m_onCode(std::move(onCode))
{
    setObjectName(QStringLiteral("manualProductEntry"));
    setText(QStringLiteral("+"));
    setToolTip(QStringLiteral("Select Product"));
    connect(this, &QToolButton::clicked, this, &ManualProductEntry::openSelectProductDialog);
}

void ManualProductEntry::openSelectProductDialog()
{
    // A new model for each click, so no earlier choice or loaded stock is carried over.
    auto entryModel = std::make_shared<ManualProductEntryModel>(m_rows, m_onCode);
    // The button can be destroyed while the products load; the guarded pointer then turns null and
    // no dialog is shown.
    QPointer<ManualProductEntry> entry = this;
    // The model and the button are parameters and not captures: a coroutine copies its parameters
    // into its frame, while captures live in the lambda object, which is gone when this function
    // returns with the load still running.
    auto opening = [](std::shared_ptr<ManualProductEntryModel> model,
                      QPointer<ManualProductEntry> self) -> QCoro::Task<void> {
        try {
            co_await model->prepare();
        } catch (const std::exception& error) {
            // A failed load ends here with a log entry and a message to the user; the dialog is
            // not opened.
            qCWarning(lcInventory).noquote() << "select product:" << error.what();
            GetViews::showSnackBar(QStringLiteral("Could not load the products\nPlease try again"));
            co_return;
        }
        if (self)
            showDialog(self, model);
    };
    (void)opening(entryModel, entry);
}
