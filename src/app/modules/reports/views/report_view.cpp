/*
 * Builds the challan register page and turns clicks on it into detail dialogs. Free functions
 * format a report row twice, once as plain text and once as HTML links whose href is an item's
 * index. The constructor wires the filters, the Go and Export buttons and the table to one
 * ReportController, whose observable lists refill the combo boxes and, through showRows(), the
 * table. Clicks come back with the document id and, for links, the column and href, which
 * openLink() resolves against the controller's current rows. Loading starts from showEvent(), not
 * from the constructor.
 */
#include "report_view.h"

#include "app/modules/reports/controllers/report_controller.h"
#include "app/modules/reports/controllers/report_texts.h"
#include "app/modules/reports/views/report_page_parts.h"
#include "app/domain/extensions.h"
#include "app/utils/utils.h"
#include "app/domain/date_time_text.h"
#include "app/widgets/date_range_fields.h"
#include "app/widgets/screen_requests.h"
#include "app/widgets/screens.h"
#include "platform/state/registry.h"
#include "platform/widgets/flow_layout.h"
#include "platform/widgets/row_table_model.h"
#include "platform/widgets/row_table_view.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace {

using ReportPageParts::column;
using ReportTexts::real;
using Row = ReportInfo;

// Puts `html` in as it is, so callers must escape text first. `line` becomes the href, which
// openLink() later gets back as a number.
QString link(int line, const QString& html)
{
    return QStringLiteral("<a href=\"") + QString::number(line) + QStringLiteral("\">") + html + QStringLiteral("</a>");
}

// Cuts at 15 characters and then adds three dots, so a 16-character name comes out 18 long while
// one of 15 stays whole.
QString itemName(const ReportProductItem& item)
{
    const QString& name = item.product.name;
    return name.size() > 15 ? name.left(15) + QStringLiteral("...") : name;
}

QString itemTail(const ReportProductItem& item)
{
    return QLatin1Char(' ') + real(DoubleExtension::toDecimalPlaces(item.unitValue)) + QLatin1Char(' ')
        + ReportController::unitName(item);
}

QString itemLine(const ReportProductItem& item)
{
    return QString::number(item.pieces) + QStringLiteral(" x ") + itemName(item) + itemTail(item);
}

// Must read the same as itemLine() apart from the bold name. The parts are escaped one by one,
// because escaping the joined string would also turn the <b> tags into visible text.
QString itemLink(int line, const ReportProductItem& item)
{
    return link(line,
                QString::number(item.pieces).toHtmlEscaped() + QStringLiteral(" x <b>") + itemName(item).toHtmlEscaped()
                    + QStringLiteral("</b>") + itemTail(item).toHtmlEscaped());
}

QString batchLine(const ReportProductItem& item)
{
    return QLatin1Char(' ') + item.inventory.batchNo;
}

// One line per item, joined as text or as links.
std::function<QString(const Row&)> lines(std::function<QString(const ReportProductItem&)> line)
{
    return [line](const Row& r) -> QString {
        QStringList all;
        for (const ReportProductItem& item : r.items)
            all << line(item);
        return all.join(QLatin1Char('\n'));
    };
}

// The rich counterpart of lines(): it also hands over the item's position, which ends up in the
// href. openLink() indexes the row's items with it, so this loop has to keep the order of r.items.
std::function<QString(const Row&)> linkLines(std::function<QString(int, const ReportProductItem&)> line)
{
    return [line](const Row& r) -> QString {
        QStringList all;
        for (int i = 0; i < r.items.size(); ++i)
            all << line(i, r.items.at(i));
        return all.join(QStringLiteral("<br>"));
    };
}

// Needs both the id and the loaded client; a document with an id but no client record shows "-".
QString clientName(const Row& r)
{
    return r.doc.clientId && r.client ? r.client->name : QStringLiteral("-");
}

QString orDash(const std::optional<QString>& v)
{
    return v && !v->isEmpty() ? *v : QStringLiteral("-");
}

// The order of the returned list must match ReportView::Column, because openLink() switches on the
// column's number. A column inserted here without its enum entry would send clicks to the wrong
// dialog.
QList<nav::TableColumn<Row>> challanColumns(const QString& clientHeader)
{
    auto date = column<Row>(QStringLiteral("Date"),
                            [](const Row& r) -> QString { return ReportTexts::day(r.doc.inventoryDate); });
    date.toolTip = [](const Row& r) -> QString {
        return DateTimeText::twelveHour(r.doc.inventoryDate, QStringLiteral("dd-MMM-yyyy h:m"));
    };
    auto client = column<Row>(clientHeader, clientName);
    // Decided by the id alone: a client id whose record is absent still gives a link, labelled
    // "-", since the dialog needs just the id. Without an id there is no link text.
    client.richText = [](const Row& r) -> QString {
        return r.doc.clientId ? link(0, clientName(r).toHtmlEscaped()) : QString();
    };
    auto challan = column<Row>(QStringLiteral("Challan No"), [](const Row& r) -> QString { return r.doc.dcNo; });
    challan.richText = [](const Row& r) -> QString { return link(0, r.doc.dcNo.toHtmlEscaped()); };
    auto items = column<Row>(QStringLiteral("Item(s)"), lines(itemLine));
    items.richText = linkLines(itemLink);
    auto batch = column<Row>(QStringLiteral("Batch"), lines(batchLine), false);
    batch.richText = linkLines(
        [](int i, const ReportProductItem& item) -> QString { return link(i, batchLine(item).toHtmlEscaped()); });
    return {
        date,
        client,
        challan,
        column<Row>(QStringLiteral("PO No"), [](const Row& r) -> QString { return orDash(r.doc.poNo); }),
        column<Row>(QStringLiteral("Bill No"), [](const Row& r) -> QString { return orDash(r.doc.invoiceNo); }),
        items,
        column<Row>(QStringLiteral("Quantity"), lines([](const ReportProductItem& i) -> QString {
                        return DoubleExtension::toDecimalPlacesString(i.pieces * i.unitValue) + QLatin1Char(' ')
                            + ReportController::unitName(i);
                    })),
        batch,
    };
}

} // namespace

ReportView::ReportView(DocTypes docType, QWidget* parent) : QWidget(parent), m_table(new nav::RowTableView())
{
    setObjectName(QStringLiteral("ReportView"));
    // The random string gives this page a registry entry of its own, so a purchase and a sales
    // report open together do not share filters or rows.
    m_controller =
        rx::Registry::instance().put(std::make_shared<ReportController>(docType), Utils::generateRandomString());
    // Rows are identified by their document id. The table's signals carry it back, which keeps a
    // click tied to its document whatever the sort order.
    auto* model = new nav::RowTableModel<Row>(
        challanColumns(m_controller->clientHeader()), [](const Row& r) -> QString { return r.doc.id; }, this);
    m_model = model;
    ReportController* c = m_controller.get();
    // The range and button callbacks lock this weak pointer, so they do not keep the controller
    // alive and do nothing once it is gone. The connections further down use the plain pointer `c`
    // instead, relying on m_controller to own the object.
    const std::weak_ptr<ReportController> weak = m_controller;

    auto* bar = new nav::FlowLayout(nullptr, 6);
    m_range = new DateRangeFields(c->startDate, c->endDate, [weak](const QDate& first, const QDate& last) {
        if (auto a = weak.lock())
            a->setRange(first, last);
    });
    bar->addWidget(m_range);
    auto* clients = new QComboBox();
    clients->setObjectName(QStringLiteral("Select Client"));
    clients->setToolTip(QStringLiteral("Select Client"));
    clients->setMinimumWidth(250);
    auto* products = new QComboBox();
    products->setObjectName(QStringLiteral("Select Product"));
    products->setToolTip(QStringLiteral("Select Product"));
    products->setMinimumWidth(250);
    bar->addWidget(clients);
    bar->addWidget(products);
    bar->addWidget(ReportPageParts::button(QStringLiteral("Go"), this, [weak] {
        if (auto a = weak.lock())
            a->getData();
    }));
    m_export = ReportPageParts::button(QStringLiteral("Export"), this, [weak] {
        if (auto a = weak.lock())
            a->saveFile();
    });
    bar->addWidget(m_export);
    // `activated` reports a choice made by the user, not a change made by code, so refilling the
    // box does not select a client. The box index is used directly as an index into the
    // controller's list.
    connect(clients, &QComboBox::activated, this, [c](int i) {
        if (i >= 0 && i < c->clients.size())
            c->selectClient(c->clients.at(i));
    });
    connect(products, &QComboBox::activated, this, [c](int i) {
        if (i >= 0 && i < c->products.size())
            c->selectProduct(c->products.at(i));
    });
    // Rebuilds the whole box in list order; skipping or sorting entries here would break the index
    // lookup in the `activated` handler.
    c->clients.listen(this, [c, clients] {
        clients->clear();
        for (const client_info& each : c->clients.values())
            clients->addItem(each.name);
    });
    c->products.listen(this, [c, products] {
        products->clear();
        for (const product_info& each : c->products.values())
            products->addItem(each.name);
    });

    m_table->setObjectName(QStringLiteral("challanTable"));
    m_table->setRowModel(model);
    // The table does not order the rows itself: a header click arrives as sortAsked, the
    // controller sorts, and showRows() then draws the sort mark from the controller's state.
    m_table->setSorting(nav::RowTableView::Sorting::byOwner);
    m_table->verticalHeader()->setDefaultSectionSize(75);
    ReportPageParts::boldHeader(m_table);
    m_body = ReportPageParts::busyOr(m_table);
    ReportPageParts::page(this, bar, m_body, c->title());
    connect(m_table, &nav::RowTableView::sortAsked, this,
            [c](int col, Qt::SortOrder order) { c->sort(col, order == Qt::AscendingOrder); });
    connect(m_table, &nav::RowTableView::rowActivated, this,
            [](const QString& id) { Screens::open(DocumentDetailsRequest{id}); });
    connect(m_table, &nav::RowTableView::linkActivated, this,
            [this](const QString& id, int column, const QString& href) { openLink(id, column, href.toInt()); });
    // Serves both the rows and the loading flag, so the table, the busy page and the export button
    // are updated together. The call after the two listeners sets the state the page opens with.
    const auto show = [this, c] {
        showRows();
        m_export->setVisible(!c->reportRows.isEmpty());
    };
    c->reportRows.listen(this, show);
    c->isLoading.listen(this, show);
    show();
}

// Looks the row up by id among the current rows, since they may have been replaced after the cell
// was drawn; an id no longer listed is ignored.
void ReportView::openLink(const QString& docId, int column, int line) const
{
    const QList<ReportInfo>& rows = m_controller->reportRows.values();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const ReportInfo& r) { return r.doc.id == docId; });
    if (row == rows.end())
        return;
    // An href that is not a number arrives as 0, and a document may have no items, so the item and
    // batch cases check the range before indexing.
    const bool isItem = line >= 0 && line < row->items.size();
    switch (column) {
    case Column::client:
        if (row->doc.clientId)
            Screens::open(ClientDetailsRequest{*row->doc.clientId});
        break;
    case Column::challanNo:
        Screens::open(DocumentDetailsRequest{docId});
        break;
    case Column::items:
        if (isItem)
            Screens::open(ProductDetailsRequest{row->items.at(line).product.id});
        break;
    case Column::batch:
        if (isItem)
            Screens::open(BatchHistoryRequest{row->items.at(line).inventory.batchNo});
        break;
    default:
        break;
    }
}

void ReportView::showRows()
{
    // The cast holds because the constructor created m_model as exactly this type; changing the
    // row type there means changing it here.
    static_cast<nav::RowTableModel<ReportInfo>*>(m_model)->setRows(m_controller->reportRows.values());
    m_table->showSort(m_controller->sortColumn(),
                      m_controller->isSortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Page 0 of the stack is the busy display and page 1 the table.
    m_body->setCurrentIndex(m_controller->isLoading() ? 0 : 1);
}

void ReportView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Waits for the next turn of the event loop, so the show event finishes before loading begins.
    // With `this` as context the call is dropped if the page is destroyed first, and the captured
    // shared pointer keeps the controller until then. It runs for each show event, not just the
    // first.
    QTimer::singleShot(0, this, [controller = m_controller] { controller->ready(); });
}
