/*
 * Shows the stock of many products over a period, one row per product, and opens the daily report
 * of a row that is activated. The bar's controls write range, dates, type and search text into the
 * controller; the page listens to the controller and redraws, so no control changes the table
 * directly. Two functions do the redrawing: showRange for the controls that depend on range and
 * type, showRows for the table. The controller also does the filtering and sorting, and the table
 * just reports which sort was asked for.
 */
#include "product_stock_report.h"

#include "app/modules/reports/controllers/product_stock_report_controller.h"
#include "app/modules/reports/controllers/report_texts.h"
#include "app/modules/reports/views/column_select.h"
#include "app/modules/reports/views/date_wise_stock_report.h"
#include "app/modules/reports/views/report_page_parts.h"
#include "app/domain/date_limits.h"
#include "app/widgets/hk_date_picker.h"
#include "platform/navigation/navigator.h"
#include "platform/state/registry.h"
#include "platform/widgets/flow_layout.h"
#include "platform/widgets/row_table_model.h"
#include "platform/widgets/row_table_view.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using ReportPageParts::button;
using ReportPageParts::column;
using ReportTexts::real;

// The second header row over each stage column's three figures.
const QStringList stageBoxHeadings{QStringLiteral("Opening\nStock"), QStringLiteral("Produced\nStock"),
                                   QStringLiteral("Current\nStock")};

// Name, code and opening come first and closing last, with the type deciding what lies between. A
// purchase material has inwards and outwards there, so closing is at index 5; a sale product has
// one column per chosen stage, so with three stages closing is at index 6.
QList<nav::TableColumn<ReportProductTotal>> registerColumns(ProductType type, const QList<StageEntry>& stages)
{
    using Row = ReportProductTotal;
    const auto unit = [](const Row& r) -> QString {
        return QLatin1Char(' ') + ReportTexts::defaultUnitName(r.product.baseUnit);
    };
    const bool sales = type == ProductType::sales;
    auto name = column<Row>(QStringLiteral("Product Name"), [](const Row& r) -> QString { return r.product.name; });
    name.detail = [](const Row& r) -> QString { return r.product.description.value_or(QString()); };
    name.toolTip = [](const Row& r) -> QString { return r.product.name; };
    auto code = column<Row>(QStringLiteral("Code"), [](const Row& r) -> QString { return r.product.code; });
    code.headerToolTip = QStringLiteral("Product Code");
    code.alignment = Qt::AlignCenter;
    // Each type keeps its figures in its own place: a sale product in the row itself, a purchase
    // material in purchaseTotal.
    auto opening = column<Row>(QStringLiteral("Opening"), [sales, unit](const Row& r) -> QString {
        return real(sales ? r.opening : r.purchaseTotal.opening) + unit(r);
    });
    auto closing = column<Row>(QStringLiteral("Closing"), [sales, unit](const Row& r) -> QString {
        return real(sales ? r.closing : r.purchaseTotal.closing) + unit(r);
    });
    if (sales) {
        // The second line gives the stock times the package multiplier: an opening of 5 with a
        // multiplier of 12 has 60 in the brackets.
        opening.detail = [](const Row& r) -> QString {
            return QStringLiteral("(") + real(r.opening * r.product.pkgMultiplier) + QLatin1Char(')');
        };
        closing.detail = [](const Row& r) -> QString {
            return QStringLiteral("(") + real(r.closing * r.product.pkgMultiplier) + QLatin1Char(')');
        };
    }
    QList<nav::TableColumn<Row>> columns{name, code, opening};
    if (sales) {
        for (const StageEntry& stage : stages) {
            // The order must match stageBoxHeadings: opening, moved in, closing. The stage is
            // captured by value because the column outlives the loop, and a stage without movement
            // gives three zeros.
            const auto figures = [s = stage.stage](const Row& r) -> QStringList {
                const StageReportTotal t = r.stageTotal(s);
                return {real(t.openingAtStage), real(t.movedIn), real(t.closingAtStage)};
            };
            // The cell's plain text joins the same three figures that the boxes show one by one,
            // so both come from one lambda.
            auto c = column<Row>(
                stage.name, [figures](const Row& r) -> QString { return figures(r).join(QStringLiteral("  |  ")); });
            c.boxes = figures;
            c.boxHeadings = stageBoxHeadings;
            c.alignment = Qt::AlignCenter;
            c.headerToolTip = stage.name;
            columns << c;
        }
    } else {
        columns << column<Row>(QStringLiteral("Inwards"), [unit](const Row& r) -> QString {
            return ReportTexts::threeDecimals(r.purchaseTotal.inwards) + unit(r);
        }) << column<Row>(QStringLiteral("Outwards"), [unit](const Row& r) -> QString {
            return ReportTexts::threeDecimals(r.purchaseTotal.outwards) + unit(r);
        });
    }
    columns << closing;
    return columns;
}

// A drop-down under its caption, as the date fields beside it stand under theirs.
QWidget* captioned(const QString& caption, QComboBox* field)
{
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(caption, box);
    label->setBuddy(field);
    column->addWidget(label);
    column->addWidget(field);
    field->setAccessibleName(caption);
    return box;
}

// Checks the start and the end date alike; both pickers below are given it.
std::optional<QString> yearCheck(const QDateTime& date)
{
    return DateLimits::problem(date);
}

} // namespace

ProductStockReport::ProductStockReport(QWidget* parent) : QWidget(parent), m_table(new nav::RowTableView())
{
    setObjectName(QStringLiteral("ProductStockReport"));
    m_controller = rx::Registry::instance().put(std::make_shared<ProductStockReportController>());
    // Rows are keyed by product id, which is also what rowActivated hands back when a row is
    // opened.
    auto* model = new nav::RowTableModel<ReportProductTotal>(
        {}, [](const ReportProductTotal& r) { return r.product.id; }, this);
    m_model = model;
    ProductStockReportController* c = m_controller.get();
    const std::weak_ptr<ProductStockReportController> weak = m_controller;
    // Click handlers lock the controller through this and do nothing once it has gone.
    const auto alive = [weak] { return weak.lock(); };

    auto* bar = new nav::FlowLayout(nullptr, 6);
    auto* range = new QComboBox();
    // The items must stand in the order of ReportDateRangeType, because the index is cast to that
    // enum and back.
    range->addItems({QStringLiteral("Month Wise"), QStringLiteral("Year Wise"), QStringLiteral("Date Wise")});
    range->setCurrentIndex(enumIndex(c->rangeType()));
    bar->addWidget(captioned(QStringLiteral("Select Range"), range));
    auto* dates = new QWidget();
    auto* dateRow = new QHBoxLayout(dates);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->addWidget(new HKDatePicker(
        QStringLiteral("Start Date"), [c](const QDateTime& d) { c->startDate.set(d); }, c->startDate, yearCheck));
    dateRow->addWidget(new HKDatePicker(
        QStringLiteral("End Date"), [c](const QDateTime& d) { c->endDate.set(d); }, c->endDate, yearCheck));
    bar->addWidget(dates);
    auto* month = new QComboBox();
    // Item 0 is "01", so a month is its index plus one, here and in the handlers below.
    for (int m = 1; m <= 12; ++m)
        month->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    auto* year = new QComboBox();
    for (int y = 2000; y <= 2030; ++y)
        year->addItem(QString::number(y));
    QWidget* monthBox = captioned(QStringLiteral("Month"), month);
    QWidget* yearBox = captioned(QStringLiteral("Year"), year);
    bar->addWidget(monthBox);
    bar->addWidget(yearBox);
    bar->addWidget(button(QStringLiteral("Go"), this, [alive] {
        if (auto a = alive())
            a->loadProducts();
    }));
    auto* search = new QLineEdit();
    search->setPlaceholderText(QStringLiteral("Search Products"));
    search->setMinimumWidth(220);
    bar->addWidget(search);
    bar->addWidget(button(QStringLiteral("Export"), this, [alive] {
        if (auto a = alive())
            a->exportDataCSV();
    }));
    auto* purchase = button(QStringLiteral("Purchase"), this, [alive] {
        if (auto a = alive())
            a->setType(ProductType::purchase);
    });
    auto* sales = button(QStringLiteral("Sales"), this, [alive] {
        if (auto a = alive())
            a->setType(ProductType::sales);
    });
    // One of the two is always the chosen one: a tap on it keeps it chosen.
    auto* types = new QButtonGroup(this);
    for (QPushButton* segment : {purchase, sales}) {
        segment->setCheckable(true);
        segment->setProperty("outlined", true);
        types->addButton(segment);
    }
    bar->addWidget(purchase);
    bar->addWidget(sales);
    m_columns = button(QStringLiteral("Columns"), this, [this, alive] {
        const auto controller = alive();
        if (!controller)
            return;
        ColumnSelect::open(
            controller->allSaleStages.values(),
            std::shared_ptr<rx::RxList<StageEntry>>(controller, &controller->selectedColumns),
            [alive](QList<StageEntry> chosen) {
                if (auto a = alive())
                    a->setColumns(std::move(chosen));
            },
            this);
    });
    bar->addWidget(m_columns);

    // Sets the range and type controls from the controller alone. Date fields show for a free
    // range, the month box for a month, and the year box for a month as well as a year.
    const auto showRange = [=, this] {
        const ReportDateRangeType type = c->rangeType();
        dates->setVisible(type == ReportDateRangeType::range);
        monthBox->setVisible(type == ReportDateRangeType::month);
        yearBox->setVisible(type != ReportDateRangeType::range);
        // Month and year are read in local time: a start of 30 April 18:30 UTC is 1 May at
        // UTC+5:30, so the month box shows 05.
        const QDate start = c->startDate().toLocalTime().date();
        const QSignalBlocker a(month), b(year);
        month->setCurrentIndex(start.month() - 1);
        year->setCurrentText(QString::number(start.year()));
        // The exclusive group refuses to uncheck its checked button, so in a change to sales the
        // first call has no effect and the second one moves the check.
        purchase->setChecked(c->reportType() == ProductType::purchase);
        sales->setChecked(c->reportType() == ProductType::sales);
        m_columns->setVisible(c->reportType() == ProductType::sales);
    };
    // Connected after the first index was set, so building the page does not call setRangeType.
    connect(range, &QComboBox::currentIndexChanged, this, [c](int i) { c->setRangeType(ReportDateRangeType(i)); });
    // The activated signal comes from the user's choice only; the values that showRange sets do
    // not come back as new dates.
    connect(month, &QComboBox::activated, this, [c](int i) { c->setMonth(i + 1); });
    connect(year, &QComboBox::activated, this, [c, year](int i) { c->setYear(year->itemText(i).toInt()); });
    connect(search, &QLineEdit::textEdited, this, [c](const QString& t) { c->setSearchTerm(t); });

    m_table->setObjectName(QStringLiteral("productStockTable"));
    m_table->setRowModel(model);
    // The table leaves the row order alone and emits sortAsked; the controller sorts, and showRows
    // then marks the sorted column in the header.
    m_table->setSorting(nav::RowTableView::Sorting::byOwner);
    m_table->verticalHeader()->setDefaultSectionSize(44);
    ReportPageParts::boldHeader(m_table);
    auto* empty = new QLabel(QStringLiteral("No Products Found"));
    empty->setAlignment(Qt::AlignCenter);
    m_body = ReportPageParts::busyOr(m_table, empty);
    ReportPageParts::page(this, bar, m_body, QStringLiteral("Product Stock Register"));

    connect(m_table, &nav::RowTableView::sortAsked, this,
            [c](int col, Qt::SortOrder order) { c->sortProducts(col, order == Qt::AscendingOrder); });
    // Finds the product among all loaded totals, not just the filtered ones; an id no longer there
    // opens nothing.
    connect(m_table, &nav::RowTableView::rowActivated, this, [c](const QString& id) {
        for (const ReportProductTotal& row : c->productTotals.values()) {
            if (row.product.id != id)
                continue;
            // Product and dates are copied here because the factory outlives this loop and must
            // not refer to the row.
            const product_info product = row.product;
            const QDateTime start = c->startDate();
            const QDateTime end = c->endDate();
            nav::Navigator::instance().push(
                [product, start, end] { return new DateWiseStockReport(product, start, end); },
                QStringLiteral("Date Stock Report"));
            return;
        }
    });
    c->rangeType.listen(this, showRange);
    // Only the start date is watched, since the month and year boxes are derived from it alone.
    c->startDate.listen(this, showRange);
    // A change of type alters both the controls and the set of columns, so both redraws run.
    c->reportType.listen(this, [this, showRange] {
        showRange();
        showRows();
    });
    c->productTotals.listen(this, [this] { showRows(); });
    c->selectedColumns.listen(this, [this] { showRows(); });
    c->searchTerm.listen(this, [this] { showRows(); });
    c->isLoading.listen(this, [this] { showRows(); });
    c->sortColumn.listen(this, [this] { showRows(); });
    c->isSortAscending.listen(this, [this] { showRows(); });
    showRange();
    showRows();
}

// Columns and rows are replaced in one call, so a row is not drawn with the columns of the other
// type. The cast relies on the model's row type chosen in the constructor.
void ProductStockReport::showRows()
{
    auto* model = static_cast<nav::RowTableModel<ReportProductTotal>*>(m_model);
    model->setColumnsAndRows(registerColumns(m_controller->reportType(), m_controller->selectedColumns.values()),
                             m_controller->getFiltered());
    m_table->showSort(m_controller->sortColumn(),
                      m_controller->isSortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Loading wins over the rest and shows page 0. Page 2, the "No Products Found" label, depends
    // on the totals before the search; a search without a match therefore leaves page 1, the table
    // with its headers and no rows.
    m_body->setCurrentIndex(m_controller->isLoading() ? 0 : m_controller->productTotals.isEmpty() ? 2 : 1);
}

void ProductStockReport::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Put off until the show event is done. The lambda keeps the controller alive for the call,
    // and the timer is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [controller = m_controller] { controller->ready(); });
}
