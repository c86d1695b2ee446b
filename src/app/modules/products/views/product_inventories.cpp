/*
 * Shows the recorded batch states of one product as a table in a dialog. Opening reads the product
 * by id, sets it on the shared register controller and starts the inventory read; the view then
 * listens to that controller's history and replaces its rows whenever the history changes. Because
 * the controller is shared, the view shows whatever history it holds at the moment, not a copy
 * made for this dialog. Column texts are worked out from each item by small functions, the
 * quantity by a unit conversion.
 */
#include "product_inventories.h"

#include "app/database/models/inventory_status_info_extended.h"
#include "app/database/models/product_db.h"
#include "app/modules/products/controllers/product_register_texts.h"
#include "app/modules/products/controllers/view_product_controller.h"
#include "app/modules/products/views/window_area.h"
#include "app/domain/extensions.h"
#include "app/domain/unit_of_measures.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "platform/state/one_opening.h"
#include "platform/widgets/asker.h"
#include "platform/widgets/row_table_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int inventoriesNarrowFrom = 600;

QList<nav::TableColumn<InventoryHistoryItem>> columns()
{
    using Column = nav::TableColumn<InventoryHistoryItem>;
    // A fixed locale keeps month names in English whatever the system language; the date column
    // captures its own copy, since the function outlives this call.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // PO and invoice numbers may be absent and then show as an empty cell.
    const auto orEmpty = [](const std::optional<QString>& text) { return text.value_or(QString()); };
    QList<Column> list{
        Column{QStringLiteral("Date"),
               [english](const InventoryHistoryItem& i) {
                   return english.toString(i.document.inventoryDate, QStringLiteral("dd-MMM-yyyy"));
               }},
        Column{QStringLiteral("Batch Number"), [](const InventoryHistoryItem& i) { return i.inventory.batchNo; }},
        Column{QStringLiteral("Quantity"),
               [](const InventoryHistoryItem& i) { return ProductInventories::quantityText(i); }},
        Column{QStringLiteral("DC No"), [](const InventoryHistoryItem& i) { return i.document.dcNo; }},
        Column{QStringLiteral("PO No"), [orEmpty](const InventoryHistoryItem& i) { return orEmpty(i.document.poNo); }},
        Column{QStringLiteral("Invoice No"),
               [orEmpty](const InventoryHistoryItem& i) { return orEmpty(i.document.invoiceNo); }}};
    // The rows stay in the order in which the controller lists them.
    for (Column& column : list)
        column.sortable = false;
    return list;
}

} // namespace

ProductInventories::ProductInventories(std::shared_ptr<ViewProductController> controller, QWidget* parent)
    : QWidget(parent),
      m_controller(std::move(controller)),
      m_rows(new nav::RowTableModel<InventoryHistoryItem>(
          columns(), [](const InventoryHistoryItem& i) { return i.status.id; }, this)),
      m_table(new nav::RowTableView(this))
{
    setObjectName(QStringLiteral("ProductInventories"));
    const QSize area = productDialogArea();
    const bool narrow = area.width() <= inventoriesNarrowFrom;
    // An area of 1000 by 800 gives a view of 700 by 480; a narrow one of 500 by 800 gives 452 by
    // 320.
    setFixedSize(narrow ? area.width() - 48 : int(area.width() * 0.7), int(area.height() * (narrow ? 0.4 : 0.6)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table->setObjectName(QStringLiteral("productBatches"));
    m_table->setRowModel(m_rows);
    QHeaderView* header = m_table->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    // Six columns of 130 need 780 pixels, more than a narrow view has, so they keep a readable
    // width and the table scrolls sideways. A wide view divides its width among them instead.
    if (narrow) {
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setDefaultSectionSize(130);
    } else {
        header->setSectionResizeMode(QHeaderView::Stretch);
    }
    layout->addWidget(m_table);
    // The read may end before or after this point: the listener catches rows that arrive later,
    // and the direct call shows those already there.
    m_controller->inventoryHistory.listen(this, [this] { showRows(); });
    showRows();
}

void ProductInventories::showRows()
{
    m_rows->setRows(m_controller->inventoryHistory.values());
}

QString ProductInventories::quantityText(const InventoryHistoryItem& item)
{
    const UnitConverter units;
    try {
        // The count is in the product's default unit, so it is converted to the unit of the state
        // before it is written with that unit's name. A standard exception from any step in the
        // block yields an empty text, and the other rows still show.
        const double counted =
            InventoryStatusInfoExtended::countItems(item.status, enumFromIndex<DocTypes>(item.document.type));
        const double shown = units.convertFromDefaultUnit(item.product.baseUnit, item.status.unit, counted);
        return DoubleExtension::toDecimalPlacesString(shown) + QLatin1Char(' ')
            + units.getUnitName(item.product.baseUnit, item.status.unit);
    } catch (const std::exception&) {
        return {}; // a state this version cannot read
    }
}

QCoro::Task<HkDialog*> ProductInventories::productInventoriesView(QString productId)
{
    // One opening at a time, and none once the details dialog that asked has been closed.
    static rx::OneOpening opening;
    QCoro::Task<HkDialog*> opened = opening.openShown<HkDialog>(
        nav::askingScreen(), [productId] { return ProductDB::instance().getProductsById(productId); },
        [](std::optional<product_info> product) { return product ? show(*product) : nullptr; });
    co_return co_await std::move(opened);
}

HkDialog* ProductInventories::show(const product_info& product)
{
    const std::shared_ptr<ViewProductController> controller = ViewProductController::shared();
    // `onViewInventory` takes no argument, so the product has to be set on the controller before
    // the call.
    controller->selectedProductId = product.id;
    controller->onViewInventory();
    QWidget* parent = QApplication::activeWindow(); // over the details dialog
    auto* view = new ProductInventories(controller);
    auto* close = GetViews::dialogButton(QStringLiteral("Close"), true);
    const QSize area = productDialogArea();
    auto* dialog = new HkDialog(ProductRegisterTexts::inventoriesTitle(product.name), view, {close}, area.width(),
                                area.height(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    // Adds room around the fixed-size view: 700 by 480 becomes 748 by 590. In a narrow area the 48
    // pixels taken off the view's width come back here, so the dialog is exactly as wide as the
    // area.
    dialog->resize(view->width() + 48, view->height() + 110);
    dialog->open();
    return dialog;
}
