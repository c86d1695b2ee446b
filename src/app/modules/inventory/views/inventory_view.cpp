/*
 * Shows the stock documents held by a controller taken from the registry. Search text, kind,
 * header taps and pager taps are only passed to that controller; the table changes when the
 * controller's values do. showState() picks one of three stacked pages, and showRows() refills the
 * table and sets the pager and the sort mark from the controller, so the widgets keep no list
 * state of their own.
 */
#include "inventory_view.h"

#include "app/modules/inventory/controllers/view_inventory_controller.h"
#include "app/modules/inventory/views/document_details_dialog.h"
#include "app/domain/date_time_text.h"
#include "app/domain/doc_type_text.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/hk_layout.h"
#include "app/widgets/sync_sign.h"
#include "platform/state/registry.h"
#include "platform/widgets/row_table_view.h"
#include "platform/widgets/table_pager.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStyle>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Only a missing value becomes a dash; a value that is present but empty is shown as empty text.
QString orDash(const std::optional<QString>& value)
{
    return value ? *value : QStringLiteral("-");
}

// The order of the columns is part of the contract with the controller: a header tap sends the
// column's number to sortInventory(), with Date as 0, DC No as 1 and Invoice No as 4. Moving a
// column here changes what those numbers mean.
QList<nav::TableColumn<ReportInfo>> columns()
{
    using C = nav::TableColumn<ReportInfo>;
    C date{QStringLiteral("Date"), [](const ReportInfo& r) { return DateTimeText::listDate(r.doc.inventoryDate); }};
    // Only the icon and the tool tip of the sync sign are taken over, so the sign sits in the Date
    // cell and needs no column of its own.
    const auto sign = SyncSign::column<ReportInfo>([](const ReportInfo& r) { return ActionTypes(r.doc.action); });
    date.icon = sign.icon;
    date.toolTip = sign.toolTip;
    C client{QStringLiteral("Customer/Supplier"),
             [](const ReportInfo& r) { return r.client ? r.client->name : QStringLiteral("-"); }};
    client.sortable = false;
    return {
        date,
        C{QStringLiteral("DC No"), [](const ReportInfo& r) { return r.doc.dcNo; }},
        C{QStringLiteral("PO No"), [](const ReportInfo& r) { return orDash(r.doc.poNo); }},
        C{QStringLiteral("Products"),
          [](const ReportInfo& r) -> QString { return QString::number(r.items.size()) + QStringLiteral(" Item(s)"); }},
        C{QStringLiteral("Invoice No"), [](const ReportInfo& r) { return orDash(r.doc.invoiceNo); }},
        client};
}

} // namespace

// The controller comes from the registry and is used below without a test, so it has to be
// obtainable there when the page is built.
InventoryView::InventoryView(QWidget* parent)
    : QWidget(parent),
      m_controller(rx::Registry::instance().find<ViewInventoryController>()),
      m_search(new QLineEdit()),
      m_kind(new QComboBox()),
      m_body(new QStackedWidget()),
      m_empty(new QLabel(QStringLiteral("No Inventories Found"))),
      m_rows(new nav::RowTableModel<ReportInfo>(
          columns(), [](const ReportInfo& r) { return r.doc.id; }, this)),
      m_table(new nav::RowTableView()),
      m_pager(new nav::TablePager(ViewInventoryController::rowsPerPage))
{
    setObjectName(QStringLiteral("InventoryView"));
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    auto* bar = new QHBoxLayout();
    m_search->setObjectName(QStringLiteral("documentSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
    bar->addWidget(m_search, 1);
    m_kind->setObjectName(QStringLiteral("documentKind"));
    // The item data, not the item's place in the list, is what reaches setDocTypeFilter(). -1 goes
    // with "All"; the others carry the index of their kind.
    m_kind->addItem(QStringLiteral("All"), -1);
    for (DocTypes type : {DocTypes::inward, DocTypes::outward, DocTypes::internal, DocTypes::returnDoc})
        m_kind->addItem(docTypeDisplayName(type), enumIndex(type));
    bar->addWidget(m_kind);
    column->addLayout(bar);

    auto* loading = new QWidget();
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new BusyIndicator(loading), 0, Qt::AlignCenter);
    // The order in which the three pages are added fixes the numbers used by showState() and
    // returned by shownState(): the busy sign is 0, the empty text 1 and the table 2.
    m_body->addWidget(loading);
    m_empty->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_empty);
    auto* listed = new QWidget();
    auto* listedColumn = new QVBoxLayout(listed);
    listedColumn->setContentsMargins(0, 0, 0, 0);
    m_table->setObjectName(QStringLiteral("documentsTable"));
    m_table->setRowModel(m_rows);
    // The table does not reorder its rows itself: it reports the header tap through sortAsked, and
    // the controller answers with newly sorted rows.
    m_table->setSorting(nav::RowTableView::Sorting::byOwner);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* header = m_table->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // At least 950 pixels of columns; a narrower page scrolls them sideways.
    header->setMinimumSectionSize(160);
    // Stretched sections share the width but do not go below the minimum. Six columns of 160
    // pixels make 960, so a narrower table gets a sideways scroll bar.
    header->setSectionResizeMode(QHeaderView::Stretch);
    m_table->setMinimumWidth(0);
    listedColumn->addWidget(m_table, 1);
    m_pager->setObjectName(QStringLiteral("documentsPager"));
    listedColumn->addWidget(m_pager);
    m_body->addWidget(listed);
    column->addWidget(m_body, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new HKLayout(content, QStringLiteral("Inventory View")));

    const std::weak_ptr<ViewInventoryController> controller = m_controller;
    connect(m_search, &QLineEdit::textChanged, this, [controller](const QString& text) {
        if (const auto alive = controller.lock())
            alive->setSearchTerm(text);
    });
    // activated is sent for a choice by the user only, so setting the box from code does not
    // change the filter. The search field differs: textChanged also follows a setText().
    connect(m_kind, &QComboBox::activated, this, [this, controller](int index) {
        if (const auto alive = controller.lock())
            alive->setDocTypeFilter(m_kind->itemData(index).toInt());
    });
    connect(m_table, &nav::RowTableView::sortAsked, this, [controller](int sortColumn, Qt::SortOrder order) {
        if (const auto alive = controller.lock())
            alive->sortInventory(sortColumn, order == Qt::AscendingOrder);
    });
    // The id is the document's, as given by the key function handed to the row model in the
    // constructor.
    connect(m_table, &nav::RowTableView::rowActivated, this,
            [](const QString& id) { DocumentDetailsDialog::getDialog(id); });
    connect(m_pager, &nav::TablePager::pageChanged, this, [controller](int page) {
        if (const auto alive = controller.lock())
            alive->showPage(page);
    });
    // New rows can change both the page to show and its content, so both are refreshed; the
    // listeners below need just one of the two.
    m_controller->reportRows.listen(this, [this] {
        showState();
        showRows();
    });
    m_controller->searchTerm.listen(this, [this] { showRows(); });
    m_controller->isLoading.listen(this, [this] { showState(); });
    m_controller->hasDocuments.listen(this, [this] { showState(); });
    m_controller->matchingCount.listen(this, [this] { showRows(); });
    m_controller->page.listen(this, [this] { showRows(); });
    m_controller->sortColumn.listen(this, [this] { showRows(); });
    m_controller->isSortAscending.listen(this, [this] { showRows(); });
    // The controller may already hold its documents when the page opens, and then no change would
    // follow to draw them.
    showState();
    showRows();
}

int InventoryView::shownState() const
{
    return m_body->currentIndex();
}

// Loading comes first, so a reload covers the table even when documents are present. The choice
// between table and empty text rests on hasDocuments, not on the count of matches.
void InventoryView::showState()
{
    if (m_controller->isLoading())
        m_body->setCurrentIndex(0);
    else
        m_body->setCurrentIndex(m_controller->hasDocuments() ? 2 : 1);
}

void InventoryView::showRows()
{
    // The pager follows the controller's page; only a tap on it asks for another.
    const QSignalBlocker quiet(m_pager);
    // Without the blocker, setting the page could send pageChanged back to the controller and
    // start another round. The count goes before the page, so the page is set against the new
    // total: 45 matches at 20 a page make three pages.
    m_pager->setRowCount(m_controller->matchingCount());
    m_pager->setPage(m_controller->page());
    m_rows->setRows(m_controller->getFiltered());
    // The header mark follows the controller's sort, so it is also right when the sort was not
    // started by a tap.
    m_table->showSort(m_controller->sortColumn(),
                      m_controller->isSortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}
