/*
 * Builds three report pages as Qt widgets on top of observable controllers. Each constructor
 * registers its controller, fills a filter bar, gives the table a row model and adds listeners.
 * User actions go to the controller, and changed values come back through the listeners into
 * showRows, which rewrites the model. When a page is shown, showEvent queues the controller's
 * ready() for the next turn of the event loop. Activating a row in the stock register pushes the
 * date-wise page for that product and period, while a row in the challan register opens the
 * document's details.
 */
#include "report_pages.h"

#include "app/modules/reports/controllers/date_wise_stock_report_controller.h"
#include "app/modules/reports/controllers/product_stock_report_controller.h"
#include "app/modules/reports/controllers/report_controller.h"
#include "app/modules/reports/controllers/report_texts.h"
#include "app/domain/extensions.h"
#include "app/utils/utils.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/hk_date_picker.h"
#include "app/widgets/hk_layout.h"
#include "app/widgets/screen_requests.h"
#include "app/widgets/screens.h"
#include "platform/navigation/navigator.h"
#include "platform/state/registry.h"
#include "platform/widgets/flow_layout.h"
#include "platform/widgets/row_table_model.h"
#include "platform/widgets/row_table_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using ReportTexts::real;

QPushButton* button(const QString& text, QWidget* owner, std::function<void()> onClick)
{
    auto* b = new QPushButton(text);
    // In a dialog, an auto-default button would be pressed by Enter typed in a field.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, owner, std::move(onClick));
    return b;
}

// Call it once per widget: it installs a layout on `self`, and a QWidget holds one layout at a
// time. The layouts take `bar`, `body` and the frame into the widget tree, so widgets created
// without a parent get their owner here.
QWidget* page(QWidget* self, QLayout* bar, QWidget* body, const QString& title)
{
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->addLayout(bar);
    column->addWidget(body, 1);
    auto* layout = new QVBoxLayout(self);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new HKLayout(content, title);
    layout->addWidget(frame);
    return frame;
}

// The order of adding gives the indexes that showRows uses: 0 the spinner, 1 `shown`, 2 `empty`.
// Without `empty` there is no index 2. A new stack starts at index 0, so the spinner is current
// until setCurrentIndex is called.
QStackedWidget* busyOr(QWidget* shown, QWidget* empty = nullptr)
{
    auto* body = new QStackedWidget();
    auto* loading = new QWidget();
    (new QVBoxLayout(loading))->addWidget(new BusyIndicator(loading), 0, Qt::AlignCenter);
    body->addWidget(loading);
    body->addWidget(shown);
    if (empty)
        body->addWidget(empty);
    return body;
}

void boldHeader(nav::RowTableView* table)
{
    QFont bold = table->horizontalHeader()->font();
    bold.setBold(true);
    table->horizontalHeader()->setFont(bold);
    // Stretch divides the full width among the columns, and the user can then not resize them by
    // hand.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

// Wraps a text function as a table column. The tooltip starts out as the heading, and callers
// overwrite it where the heading is short or spans two lines. `Row` cannot be deduced from a
// lambda, so callers name it.
template <class Row>
nav::TableColumn<Row> column(const QString& header, std::function<QString(const Row&)> text, bool sortable = true)
{
    nav::TableColumn<Row> c{header, std::move(text)};
    c.sortable = sortable;
    c.headerToolTip = header;
    return c;
}

// Register rows.
QList<nav::TableColumn<ReportProductTotal>> registerColumns(ProductType type, const QList<StageEntry>& stages)
{
    using Row = ReportProductTotal;
    // Captured by value in the column functions below, because those run long after this function
    // has returned.
    const auto unit = [](const Row& r) -> QString { return QLatin1Char(' ') + ReportTexts::defaultUnitName(r.product.baseUnit); };
    // Decides both the columns and where the numbers come from: sale products use the row's own
    // opening and closing, other types the figures in purchaseTotal.
    const bool sales = type == ProductType::sales;
    auto name = column<Row>(QStringLiteral("Product Name"), [](const Row& r) -> QString { return r.product.name; });
    name.detail = [](const Row& r) -> QString { return r.product.description.value_or(QString()); };
    name.toolTip = [](const Row& r) -> QString { return r.product.name; };
    auto code = column<Row>(QStringLiteral("Code"), [](const Row& r) -> QString { return r.product.code; });
    code.headerToolTip = QStringLiteral("Product Code");
    code.alignment = Qt::AlignCenter;
    auto opening = column<Row>(QStringLiteral("Opening"), [sales, unit](const Row& r) -> QString {
        return real(sales ? r.opening : r.purchaseTotal.opening) + unit(r);
    });
    auto closing = column<Row>(QStringLiteral("Closing"), [sales, unit](const Row& r) -> QString {
        return real(sales ? r.closing : r.purchaseTotal.closing) + unit(r);
    });
    // Sale stock gets a second text with the quantity times the package multiplier: an opening of
    // 12 with a multiplier of 10 adds 120 in parentheses. It has to be set before `opening` is
    // copied into the list below.
    if (sales) {
        opening.detail = [](const Row& r) -> QString { return QStringLiteral("(") + real(r.opening * r.product.pkgMultiplier) + QLatin1Char(')'); };
        closing.detail = [](const Row& r) -> QString { return QStringLiteral("(") + real(r.closing * r.product.pkgMultiplier) + QLatin1Char(')'); };
    }
    // The position in this list is the column number that a click on a heading sends to
    // sortProducts, so a change of order here also changes what those numbers mean to the
    // controller.
    QList<nav::TableColumn<Row>> columns{name, code, opening};
    if (sales) {
        for (const StageEntry& stage : stages) {
            // One column holds three figures of a stage, in the order given by the heading's
            // second line. The stage is copied into the lambda, since the column outlives the loop
            // variable and possibly the list. The total is looked up once per cell text, not once
            // per figure.
            auto c = column<Row>(stage.name + QStringLiteral("\nOpening | Produced | Current"), [s = stage.stage](const Row& r) -> QString {
                const StageReportTotal t = r.stageTotal(s);
                return real(t.openingAtStage) + QStringLiteral("  |  ") + real(t.movedIn) + QStringLiteral("  |  ") + real(t.closingAtStage);
            });
            c.alignment = Qt::AlignCenter;
            c.headerToolTip = stage.name;
            columns << c;
        }
    } else {
        columns << column<Row>(QStringLiteral("Inwards"), [unit](const Row& r) -> QString { return ReportTexts::threeDecimals(r.purchaseTotal.inwards) + unit(r); })
                << column<Row>(QStringLiteral("Outwards"), [unit](const Row& r) -> QString { return ReportTexts::threeDecimals(r.purchaseTotal.outwards) + unit(r); });
    }
    // Closing comes last in both layouts, so its column number depends on how many stages are
    // selected: 3 with none, 5 with two. For other types it is 5.
    columns << closing;
    return columns;
}

} // namespace

// Wires the register page together. The widgets are made first, then the model and the stack are
// stored in the members, and the listeners follow, because showRows uses m_model and m_body. The
// two direct calls at the end draw the controller's present state without waiting for a change.
ProductStockReport::ProductStockReport(QWidget* parent)
    : QWidget(parent), m_table(new nav::RowTableView())
{
    setObjectName(QStringLiteral("ProductStockReport"));
    m_controller = rx::Registry::instance().put(std::make_shared<ProductStockReportController>());
    // The product id identifies a row, and rowActivated hands it back below.
    auto* model = new nav::RowTableModel<ReportProductTotal>({}, [](const ReportProductTotal& r) { return r.product.id; }, this);
    m_model = model;
    // This raw pointer owns nothing; m_controller keeps the object alive. The button callbacks
    // lock the weak pointer instead, which holds the controller for the length of the call and
    // does nothing once it is gone.
    ProductStockReportController* c = m_controller.get();
    const std::weak_ptr<ProductStockReportController> weak = m_controller;
    const auto alive = [weak] { return weak.lock(); };

    // Made without a parent, because page() adds it to the content column, which then owns it.
    auto* bar = new nav::FlowLayout(nullptr, 6);
    auto* range = new QComboBox();
    // The order must match ReportDateRangeType, since the index is taken from the enum here and
    // cast back to it when the user picks another entry.
    range->addItems({QStringLiteral("Month Wise"), QStringLiteral("Year Wise"), QStringLiteral("Date Wise")});
    // Set before the signal is connected further down, so restoring the stored choice does not
    // call setRangeType.
    range->setCurrentIndex(enumIndex(c->rangeType()));
    range->setToolTip(QStringLiteral("Select Range"));
    bar->addWidget(range);
    auto* dates = new QWidget();
    auto* dateRow = new QHBoxLayout(dates);
    dateRow->setContentsMargins(0, 0, 0, 0);
    // Returns a message for a date out of bounds and nullopt otherwise: 31-12-1999 gets the
    // "before 2000" message, 01-01-2000 gets none. Text that does not parse as dd-MM-yyyy also
    // gives nullopt, so this check says nothing about malformed input.
    const auto yearCheck = [](const QString& text) -> std::optional<QString> {
        const QDate day = QDate::fromString(text, QStringLiteral("dd-MM-yyyy"));
        if (day.isValid() && QDateTime(day, QTime(0, 0)) > QDateTime(QDate(2030, 1, 1), QTime(0, 0)))
            return QStringLiteral("Date cannot be in after 2030");
        if (day.isValid() && day < QDate(2000, 1, 1))
            return QStringLiteral("Date cannot be before 2000");
        return std::nullopt;
    };
    dateRow->addWidget(new HKDatePicker(QStringLiteral("Start Date"), [c](const QDateTime& d) { c->startDate.set(d); }, c->startDate, yearCheck));
    dateRow->addWidget(new HKDatePicker(QStringLiteral("End Date"), [c](const QDateTime& d) { c->endDate.set(d); }, c->endDate, yearCheck));
    bar->addWidget(dates);
    auto* month = new QComboBox();
    // The entries run from 01 to 12, so the index is the month minus one. Picking "02" sends index
    // 1, and the handler below passes 2 to setMonth.
    for (int m = 1; m <= 12; ++m)
        month->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    month->setToolTip(QStringLiteral("Month"));
    auto* year = new QComboBox();
    // The year is read from the entry's text, not its index, so the first year can change without
    // touching the handler.
    for (int y = 2000; y <= 2030; ++y)
        year->addItem(QString::number(y));
    year->setToolTip(QStringLiteral("Year"));
    bar->addWidget(month);
    bar->addWidget(year);
    // The date pickers just store their values in the controller; this button is what calls
    // loadProducts.
    bar->addWidget(button(QStringLiteral("Go"), this, [alive] { if (auto a = alive()) a->loadProducts(); }));
    auto* search = new QLineEdit();
    search->setPlaceholderText(QStringLiteral("Search Products"));
    search->setMinimumWidth(220);
    bar->addWidget(search);
    bar->addWidget(button(QStringLiteral("Export"), this, [alive] { if (auto a = alive()) a->exportDataCSV(); }));
    auto* purchase = button(QStringLiteral("Purchase"), this, [alive] { if (auto a = alive()) a->setType(ProductType::purchase); });
    auto* sales = button(QStringLiteral("Sales"), this, [alive] { if (auto a = alive()) a->setType(ProductType::sales); });
    purchase->setCheckable(true);
    sales->setCheckable(true);
    bar->addWidget(purchase);
    bar->addWidget(sales);

    // Brings the filter bar in line with the controller. Month mode shows month and year, year
    // mode the year alone, and range mode the two date pickers. Month and year are derived from
    // startDate, so they have no state of their own to keep in step.
    const auto showRange = [=] {
        const ReportDateRangeType type = c->rangeType();
        dates->setVisible(type == ReportDateRangeType::range);
        month->setVisible(type == ReportDateRangeType::month);
        year->setVisible(type != ReportDateRangeType::range);
        // The conversion matters when the start is held in UTC: local midnight on 1 March at
        // UTC+5:30 is 18:30 on 28 February in UTC, which would select February.
        const QDate start = c->startDate().toLocalTime().date();
        // Silences the boxes while they are set from code, so the update cannot come back as a
        // user's choice.
        const QSignalBlocker a(month), b(year);
        month->setCurrentIndex(start.month() - 1);
        // Selects the entry with this text. A year outside 2000 to 2030 has no entry and leaves
        // the selection as it was.
        year->setCurrentText(QString::number(start.year()));
        purchase->setChecked(c->reportType() == ProductType::purchase);
        sales->setChecked(c->reportType() == ProductType::sales);
    };
    connect(range, &QComboBox::currentIndexChanged, this, [c](int i) { c->setRangeType(ReportDateRangeType(i)); });
    // `activated` is sent for the user's choices and not for changes made in code, unlike
    // currentIndexChanged.
    connect(month, &QComboBox::activated, this, [c](int i) { c->setMonth(i + 1); });
    connect(year, &QComboBox::activated, this, [c, year](int i) { c->setYear(year->itemText(i).toInt()); });
    connect(search, &QLineEdit::textEdited, this, [c](const QString& t) { c->setSearchTerm(t); });

    m_table->setObjectName(QStringLiteral("productStockTable"));
    m_table->setRowModel(model);
    m_table->setMinimumWidth(800);
    // The table just reports the heading that was clicked. The controller sorts, and showRows then
    // marks the sorted column.
    m_table->setSorting(nav::RowTableView::Sorting::byOwner);
    boldHeader(m_table);
    auto* empty = new QLabel(QStringLiteral("No Products Found"));
    empty->setAlignment(Qt::AlignCenter);
    m_body = busyOr(m_table, empty);
    page(this, bar, m_body, QStringLiteral("Product Stock Register"));

    connect(m_table, &nav::RowTableView::sortAsked, this, [c](int col, Qt::SortOrder order) { c->sortProducts(col, order == Qt::AscendingOrder); });
    // Looks the row up by id and not by position, because the table shows a filtered and sorted
    // list while productTotals holds the unfiltered one. If the product has gone in the meantime,
    // nothing opens.
    connect(m_table, &nav::RowTableView::rowActivated, this, [c](const QString& id) {
        for (const ReportProductTotal& row : c->productTotals.values()) {
            if (row.product.id != id)
                continue;
            // Product and period are copied, so the function given to the navigator does not
            // depend on this page or on later changes to its filters.
            const product_info product = row.product;
            const QDateTime start = c->startDate();
            const QDateTime end = c->endDate();
            nav::Navigator::instance().push([product, start, end] { return new DateWiseStockReport(product, start, end); },
                                            QStringLiteral("Date Stock Report"));
            return;
        }
    });
    for (const auto* rx : {&c->rangeType})
        rx->listen(this, showRange);
    c->startDate.listen(this, showRange);
    // A change of type alters the checked button as well as the columns, so both parts are
    // redrawn.
    c->reportType.listen(this, [this, showRange] { showRange(); showRows(); });
    c->productTotals.listen(this, [this] { showRows(); });
    c->selectedColumns.listen(this, [this] { showRows(); });
    c->searchTerm.listen(this, [this] { showRows(); });
    c->isLoading.listen(this, [this] { showRows(); });
    c->sortColumn.listen(this, [this] { showRows(); });
    c->isSortAscending.listen(this, [this] { showRows(); });
    showRange();
    showRows();
}

// Redraws the table from the controller. Columns and rows are replaced in one call, because a
// switch of product type changes both and the old columns would read the wrong figures from the
// new rows.
void ProductStockReport::showRows()
{
    // The cast relies on the constructor, which stores a model of exactly this row type in
    // m_model.
    auto* model = static_cast<nav::RowTableModel<ReportProductTotal>*>(m_model);
    model->setColumnsAndRows(registerColumns(m_controller->reportType(), m_controller->selectedColumns.values()), m_controller->getFiltered());
    m_table->showSort(m_controller->sortColumn(), m_controller->isSortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Loading wins over the other states. The empty label depends on the totals before the search
    // is applied, not on the filtered rows.
    m_body->setCurrentIndex(m_controller->isLoading() ? 0 : m_controller->productTotals.isEmpty() ? 2 : 1);
}

void ProductStockReport::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs ready() after the show event has been handled. The lambda shares ownership of the
    // controller, and with `this` as context the call is dropped if the page is destroyed first. A
    // show event comes again each time the page is shown, and so does this call.
    QTimer::singleShot(0, this, [controller = m_controller] { controller->ready(); });
}

DateWiseStockReport::DateWiseStockReport(std::optional<product_info> product, QDateTime start, QDateTime end, QWidget* parent)
    : QWidget(parent), m_table(new nav::RowTableView())
{
    setObjectName(QStringLiteral("DateWiseStockReport"));
    // `product` is moved from here on, so the code below reads it through c->product().
    m_controller = rx::Registry::instance().put(std::make_shared<DateWiseStockReportController>(std::move(product), start, end));
    // The first cell, the date text or "Total", serves as the row's id. value(0) gives an empty
    // string for an empty row where at(0) would fail.
    auto* model = new nav::RowTableModel<QStringList>({}, [](const QStringList& r) { return r.value(0); }, this);
    m_model = model;
    DateWiseStockReportController* c = m_controller.get();
    const std::weak_ptr<DateWiseStockReportController> weak = m_controller;

    auto* bar = new nav::FlowLayout(nullptr, 6);
    auto* name = new QLabel(c->product() ? c->product()->name : QStringLiteral("Select Product"));
    bar->addWidget(name);
    bar->addWidget(new HKDatePicker(QStringLiteral("Start Date"), [c](const QDateTime& d) { c->startDate.set(d); }, c->startDate));
    bar->addWidget(new HKDatePicker(QStringLiteral("End Date"), [c](const QDateTime& d) { c->endDate.set(d); }, c->endDate));
    bar->addWidget(button(QStringLiteral("Go"), this, [weak] { if (auto a = weak.lock()) a->fetchStockReport(); }));
    bar->addWidget(button(QStringLiteral("Export"), this, [weak] { if (auto a = weak.lock()) a->exportData(); }));
    auto* zeros = new QCheckBox(DateWiseStockReportController::hideZerosLabel);
    bar->addWidget(zeros);
    auto* unit = new QLabel();
    QFont bold = unit->font();
    bold.setBold(true);
    unit->setFont(bold);
    bar->addWidget(unit);
    // `clicked` is not sent by setChecked, so showControls can set the box without calling
    // setHideZeros again.
    connect(zeros, &QCheckBox::clicked, this, [weak](bool on) { if (auto a = weak.lock()) a->setHideZeros(on); });

    m_table->setObjectName(QStringLiteral("dateStockTable"));
    m_table->setRowModel(model);
    m_table->setMinimumWidth(1200);
    boldHeader(m_table);
    page(this, bar, busyOr(m_table), QStringLiteral("Date Stock Report"));
    // Without a product there is no base unit to read, and unit number 1 is named instead.
    const auto showControls = [=] {
        const QSignalBlocker block(zeros);
        zeros->setChecked(c->hideZeros());
        unit->setText(QStringLiteral("All values are in ") + ReportTexts::defaultUnitName(c->product() ? c->product()->baseUnit : 1) + QLatin1Char(' '));
    };
    c->hideZeros.listen(this, showControls);
    c->saleRows.listen(this, [this] { showRows(); });
    c->purchaseRows.listen(this, [this] { showRows(); });
    c->selectedColumns.listen(this, [this] { showRows(); });
    showControls();
    showRows();
}

// Turns the controller's rows into plain text lines and builds the headings to match. Sale rows
// take precedence, and purchase rows are used when there are no sale rows. With neither, headings
// and rows stay empty and the model is cleared.
void DateWiseStockReport::showRows()
{
    const DateWiseStockReportController& c = *m_controller;
    const int pkg = c.multiplier();
    // Shows a count followed by the count times the package multiplier: 12 with a multiplier of 10
    // gives "12(120)". Widening to qint64 before multiplying keeps a large product from
    // overflowing int.
    const auto boxes = [pkg](int n) -> QString { return QString::number(n) + QLatin1Char('(') + QString::number(qint64(n) * pkg) + QLatin1Char(')'); };
    // Returns the stock of the first item with this stage. A day without an entry for the stage
    // gives 0, so its cell is still filled and the later cells stay under their headings.
    const auto stockAt = [](const QList<StageStockItem>& items, Stages stage) {
        for (const StageStockItem& i : items)
            if (i.stage == stage)
                return i.stock;
        return 0.0;
    };
    QStringList headers;
    QList<QStringList> rows;
    if (!c.saleRows.isEmpty()) {
        headers << QStringLiteral("Date") << QStringLiteral("Opening Stock");
        for (const StageEntry& s : c.selectedColumns.values())
            headers << s.name;
        headers << QStringLiteral("Closing Stock");
        // Days and the total share this function. It walks selectedColumns in the same order as
        // the headings, which is what keeps cell and heading aligned.
        const auto line = [&](const QString& first, int opening, const QList<StageStockItem>& items, int closing) {
            QStringList r{first, boxes(opening)};
            for (const StageEntry& s : c.selectedColumns.values())
                r << real(stockAt(items, s.stage));
            r << boxes(closing);
            rows << r;
        };
        for (const StageReportSaleStockItem& d : c.saleRows.values())
            line(ReportTexts::day(d.date), d.opening, d.stageItems, d.closing);
        // The total is appended after the days and comes from the controller; it is not added up
        // here.
        line(QStringLiteral("Total"), c.saleStockTotal.opening, c.saleStockTotal.stageItems, c.saleStockTotal.closing);
    } else if (!c.purchaseRows.isEmpty()) {
        headers << QStringLiteral("Date") << QStringLiteral("Opening Stock") << QStringLiteral("Inwards") << QStringLiteral("Outwards")
                << QStringLiteral("Closing Stock");
        for (const StageReportPurchaseStockItem& d : c.purchaseRows.values())
            rows << QStringList{ReportTexts::day(d.date), real(d.opening), real(d.inwards), real(d.outwards), real(d.closing)};
        const ReportPurchaseTotal& t = c.purchaseTotal;
        rows << QStringList{QStringLiteral("Total"), real(t.opening), real(t.inwards), real(t.outwards), real(t.closing)};
    }
    QList<nav::TableColumn<QStringList>> columns;
    // Cell i belongs to heading i. Sorting is off for these columns, so the rows keep the order
    // built above, with "Total" at the end.
    for (int i = 0; i < headers.size(); ++i)
        columns << column<QStringList>(headers.at(i), [i](const QStringList& r) { return r.value(i); }, false);
    static_cast<nav::RowTableModel<QStringList>*>(m_model)->setColumnsAndRows(columns, rows);
}

void DateWiseStockReport::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, [controller = m_controller] { controller->ready(); });
}

// Sets up the challan register. The columns are the same for the life of the page, so they go to
// the model once here and showRows replaces just the rows.
ReportView::ReportView(DocTypes docType, QWidget* parent)
    : QWidget(parent), m_table(new nav::RowTableView())
{
    setObjectName(QStringLiteral("ReportView"));
    // The random second argument gives this registration a string of its own; the other two pages
    // pass none.
    m_controller = rx::Registry::instance().put(std::make_shared<ReportController>(docType), Utils::generateRandomString());
    using Row = ReportInfo;
    // Turns a text function for one item into one for a whole document, with one line per item.
    // The item, quantity and batch columns walk r.items in the same order, so line n describes the
    // same item in all three.
    const auto lines = [](std::function<QString(const ReportProductItem&)> line) {
        return [line](const Row& r) -> QString {
            QStringList all;
            for (const ReportProductItem& item : r.items)
                all << line(item);
            return all.join(QLatin1Char('\n'));
        };
    };
    // A missing value and an empty one both show as a dash.
    const auto orDash = [](const std::optional<QString>& v) { return v && !v->isEmpty() ? *v : QStringLiteral("-"); };
    auto date = column<Row>(QStringLiteral("Date"), [](const Row& r) -> QString { return ReportTexts::day(r.doc.inventoryDate); });
    date.toolTip = [](const Row& r) -> QString {
        // The fixed locale keeps month names in English whatever the system language is.
        return QLocale(QLocale::English, QLocale::UnitedStates).toString(r.doc.inventoryDate.toLocalTime(), QStringLiteral("dd-MMM-yyyy h:m"));
    };
    QList<nav::TableColumn<Row>> columns{
        date,
        column<Row>(m_controller->clientHeader(), [](const Row& r) -> QString { return r.doc.clientId ? (r.client ? r.client->name : QStringLiteral("-")) : QStringLiteral("-"); }),
        column<Row>(QStringLiteral("Challan No"), [](const Row& r) -> QString { return r.doc.dcNo; }),
        column<Row>(QStringLiteral("PO No"), [orDash](const Row& r) -> QString { return orDash(r.doc.poNo); }),
        column<Row>(QStringLiteral("Bill No"), [orDash](const Row& r) -> QString { return orDash(r.doc.invoiceNo); }),
        column<Row>(QStringLiteral("Item(s)"), lines([](const ReportProductItem& i) -> QString {
            // Names of up to 15 characters stay whole. "Concentrated Syrup" has 18 and becomes
            // "Concentrated Sy...".
            const QString name = i.product.name.size() > 15 ? i.product.name.left(15) + QStringLiteral("...") : i.product.name;
            return QString::number(i.pieces) + QStringLiteral(" x ") + name + QLatin1Char(' ')
                 + real(DoubleExtension::toDecimalPlaces(i.unitValue)) + QLatin1Char(' ') + ReportController::unitName(i);
        })),
        column<Row>(QStringLiteral("Quantity"), lines([](const ReportProductItem& i) -> QString {
            // The total over the pieces: 4 pieces of 2.5 give 10, while the item column shows the
            // 4 and the 2.5 separately.
            return DoubleExtension::toDecimalPlacesString(i.pieces * i.unitValue) + QLatin1Char(' ') + ReportController::unitName(i);
        })),
        column<Row>(QStringLiteral("Batch"), lines([](const ReportProductItem& i) -> QString { return QLatin1Char(' ') + i.inventory.batchNo; }), false),
    };
    auto* model = new nav::RowTableModel<Row>(columns, [](const Row& r) -> QString { return r.doc.id; }, this);
    m_model = model;
    ReportController* c = m_controller.get();
    const std::weak_ptr<ReportController> weak = m_controller;

    auto* bar = new nav::FlowLayout(nullptr, 6);
    bar->addWidget(new HKDatePicker(QStringLiteral("Start Date"), [c](const QDateTime& d) { c->startDate.set(d); }, c->startDate));
    bar->addWidget(new HKDatePicker(QStringLiteral("End Date"), [c](const QDateTime& d) { c->endDate.set(d); }, c->endDate));
    auto* clients = new QComboBox();
    clients->setToolTip(QStringLiteral("Select Client"));
    clients->setMinimumWidth(250);
    auto* products = new QComboBox();
    products->setToolTip(QStringLiteral("Select Product"));
    products->setMinimumWidth(250);
    bar->addWidget(clients);
    bar->addWidget(products);
    bar->addWidget(button(QStringLiteral("Go"), this, [weak] { if (auto a = weak.lock()) a->getData(); }));
    auto* exportButton = button(QStringLiteral("Export"), this, [weak] { if (auto a = weak.lock()) a->saveFile(); });
    bar->addWidget(exportButton);
    // The index is used directly on the controller's list, which works because the listener below
    // fills the box in that list's order. The bounds check covers an index that no longer fits the
    // list.
    connect(clients, &QComboBox::activated, this, [c](int i) { if (i >= 0 && i < c->clients.size()) c->selectClient(c->clients.at(i)); });
    connect(products, &QComboBox::activated, this, [c](int i) { if (i >= 0 && i < c->products.size()) c->selectProduct(c->products.at(i)); });
    // Refilling moves the box's current index, but that does not send `activated`, so no client is
    // selected in the controller by it.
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
    m_table->setMinimumWidth(1200);
    m_table->setSorting(nav::RowTableView::Sorting::byOwner);
    // Taller rows make room for documents whose cells hold several item lines.
    m_table->verticalHeader()->setDefaultSectionSize(75);
    boldHeader(m_table);
    m_body = busyOr(m_table);
    page(this, bar, m_body, c->title());
    connect(m_table, &nav::RowTableView::sortAsked, this, [c](int col, Qt::SortOrder order) { c->sort(col, order == Qt::AscendingOrder); });
    // The id is the document's own, as set by the model's id function above.
    connect(m_table, &nav::RowTableView::rowActivated, this, [](const QString& id) { Screens::open(DocumentDetailsRequest{id}); });
    // The export button is visible only while there are rows to save.
    const auto show = [this, c, exportButton] {
        showRows();
        exportButton->setVisible(!c->reportRows.isEmpty());
    };
    c->reportRows.listen(this, show);
    c->isLoading.listen(this, show);
    show();
}

void ReportView::showRows()
{
    static_cast<nav::RowTableModel<ReportInfo>*>(m_model)->setRows(m_controller->reportRows.values());
    m_table->showSort(m_controller->sortColumn(), m_controller->isSortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    // This page gave busyOr no empty widget, so 0 and 1 are the valid indexes and a finished load
    // without rows shows a bare table.
    m_body->setCurrentIndex(m_controller->isLoading() ? 0 : 1);
}

void ReportView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, [controller = m_controller] { controller->ready(); });
}
