/*
 * Shows one product's daily stock as a table of ready-made strings under a bar of controls. The
 * controls write into the controller or call it, and the page listens to the controller's values
 * and redraws from them. Table content has a single path, showRows, which rebuilds columns and
 * rows together from the sale rows or the purchase rows. Loading starts with ready() once the page
 * is shown, and again with "Go".
 */
#include "date_wise_stock_report.h"

#include "app/modules/reports/controllers/date_wise_stock_report_controller.h"
#include "app/modules/reports/controllers/report_texts.h"
#include "app/modules/reports/views/column_select.h"
#include "app/modules/reports/views/report_page_parts.h"
#include "app/modules/reports/views/report_select_product.h"
#include "app/domain/date_limits.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/hk_date_picker.h"
#include "platform/state/registry.h"
#include "platform/widgets/flow_layout.h"
#include "platform/widgets/row_table_model.h"
#include "platform/widgets/row_table_view.h"

#include <QBrush>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace {

// Serves three ends: the text of the last line, that line's key in the model, and the mark by
// which the shading finds it.
const QString totalLabel = QStringLiteral("Total");

using ReportPageParts::button;
using ReportTexts::real;

double stockAt(const QList<StageStockItem>& items, Stages stage)
{
    for (const StageStockItem& i : items)
        if (i.stage == stage)
            return i.stock;
    return 0.0;
}

} // namespace

DateWiseStockReport::DateWiseStockReport(std::optional<product_info> product, QDateTime start, QDateTime end,
                                         QWidget* parent)
    : QWidget(parent), m_table(new nav::RowTableView())
{
    setObjectName(QStringLiteral("DateWiseStockReport"));
    m_controller =
        rx::Registry::instance().put(std::make_shared<DateWiseStockReportController>(std::move(product), start, end));
    // A row's key is its first cell, the day's text or the total label, so these texts must differ
    // from row to row.
    auto* model = new nav::RowTableModel<QStringList>(
        {}, [](const QStringList& r) { return r.value(0); }, this);
    m_model = model;
    DateWiseStockReportController* c = m_controller.get();
    // Button handlers hold the controller weakly and lock it for the call; a click after it has
    // gone does nothing.
    const std::weak_ptr<DateWiseStockReportController> weak = m_controller;

    auto* bar = new nav::FlowLayout(nullptr, 6);
    m_product = new ReportSelectProduct([c] { return c->product(); },
                                        [c](const product_info& picked) { c->product.set(picked); });
    bar->addWidget(m_product);
    bar->addWidget(new HKDatePicker(
        QStringLiteral("Start Date"), [c](const QDateTime& d) { c->startDate.set(d); }, c->startDate,
        [](const QDateTime& d) { return DateLimits::problem(d); }));
    bar->addWidget(new HKDatePicker(
        QStringLiteral("End Date"), [c](const QDateTime& d) { c->endDate.set(d); }, c->endDate));
    bar->addWidget(button(QStringLiteral("Go"), this, [weak] {
        if (auto a = weak.lock())
            a->fetchStockReport();
    }));
    bar->addWidget(button(QStringLiteral("Export"), this, [weak] {
        if (auto a = weak.lock())
            a->exportData();
    }));
    m_columns = button(QStringLiteral("Columns"), this, [this, weak] {
        const auto controller = weak.lock();
        if (!controller)
            return;
        ColumnSelect::open(
            controller->allSaleStages.values(),
            std::shared_ptr<rx::RxList<StageEntry>>(controller, &controller->selectedColumns),
            [weak](QList<StageEntry> chosen) {
                if (auto a = weak.lock())
                    a->setColumns(std::move(chosen));
            },
            this);
    });
    bar->addWidget(m_columns);
    auto* zeros = new QCheckBox(DateWiseStockReportController::hideZerosLabel);
    bar->addWidget(zeros);
    auto* unit = new QLabel();
    QFont bold = unit->font();
    bold.setBold(true);
    unit->setFont(bold);
    bar->addWidget(unit);
    // The clicked signal comes from the user only, so showControls can set the box without calling
    // setHideZeros again.
    connect(zeros, &QCheckBox::clicked, this, [weak](bool on) {
        if (auto a = weak.lock())
            a->setHideZeros(on);
    });

    m_table->setObjectName(QStringLiteral("dateStockTable"));
    m_table->setRowModel(model);
    ReportPageParts::boldHeader(m_table);
    QStackedWidget* body = ReportPageParts::busyOr(m_table);
    ReportPageParts::page(this, bar, body, QStringLiteral("Date Stock Report"));
    // Page 0 of the stack is the busy sign and page 1 the table.
    const auto showBusy = [c, body] { body->setCurrentIndex(c->isLoading() ? 0 : 1); };
    c->isLoading.listen(this, showBusy);
    showBusy();
    // Brings the controls in line with the controller; it runs on each change of the three values
    // it listens to, and once by hand below for the first state.
    const auto showControls = [=, this] {
        const QSignalBlocker block(zeros);
        zeros->setChecked(c->hideZeros());
        const std::optional<product_info>& shown = c->product();
        m_product->showProduct(shown);
        m_columns->setVisible(shown && shown->type == enumIndex(ProductType::sales));
        // The unit of the figures in the table, which change at the next "Go".
        const std::optional<product_info>& figures = c->figuresProduct() ? c->figuresProduct() : shown;
        // With neither a computed nor a chosen product, the name of unit 1 is shown.
        unit->setText(QStringLiteral("All values are in ")
                      + ReportTexts::defaultUnitName(figures ? figures->baseUnit : 1) + QLatin1Char(' '));
    };
    c->hideZeros.listen(this, showControls);
    c->product.listen(this, showControls);
    c->figuresProduct.listen(this, showControls);
    c->saleRows.listen(this, [this] { showRows(); });
    c->purchaseRows.listen(this, [this] { showRows(); });
    c->selectedColumns.listen(this, [this] { showRows(); });
    showControls();
    showRows();
    setFocusProxy(m_product);
}

// Rebuilds the whole table, since the headers depend on the product's type and on the chosen
// columns. When both row lists are empty, the table gets no columns, no rows and no total line.
void DateWiseStockReport::showRows()
{
    const DateWiseStockReportController& c = *m_controller;
    const int pkg = c.multiplier();
    // Writes a count with its multiple by the package multiplier: 12 with a multiplier of 10
    // becomes "12(120)". The product is taken in 64 bits, so a large count does not overflow int.
    const auto boxes = [pkg](int n) -> QString {
        return QString::number(n) + QLatin1Char('(') + QString::number(qint64(n) * pkg) + QLatin1Char(')');
    };
    QStringList headers;
    QList<QStringList> rows;
    if (!c.saleRows.isEmpty()) {
        headers << QStringLiteral("Date") << QStringLiteral("Opening Stock");
        for (const StageEntry& s : c.selectedColumns.values())
            headers << s.name;
        headers << QStringLiteral("Closing Stock");
        // Walks selectedColumns in the same order as the header loop above; cells and headers line
        // up only as long as both loops agree.
        const auto line = [&](const QString& first, int opening, const QList<StageStockItem>& items, int closing) {
            QStringList r{first, boxes(opening)};
            for (const StageEntry& s : c.selectedColumns.values())
                r << real(stockAt(items, s.stage));
            r << boxes(closing);
            rows << r;
        };
        for (const StageReportSaleStockItem& d : c.saleRows.values())
            line(ReportTexts::day(d.date), d.opening, d.stageItems, d.closing);
        line(totalLabel, c.saleStockTotal.opening, c.saleStockTotal.stageItems, c.saleStockTotal.closing);
    } else if (!c.purchaseRows.isEmpty()) {
        headers << QStringLiteral("Date") << QStringLiteral("Opening Stock") << QStringLiteral("Inwards")
                << QStringLiteral("Outwards") << QStringLiteral("Closing Stock");
        for (const StageReportPurchaseStockItem& d : c.purchaseRows.values())
            rows << QStringList{ReportTexts::day(d.date), real(d.opening), real(d.inwards), real(d.outwards),
                                real(d.closing)};
        // The total's inwards and outwards add unrounded days, so they can differ from the sum of
        // the lines above: two days of 0.004 each show as zero but count 0.008 here.
        const ReportPurchaseTotal& t = c.purchaseTotal;
        rows << QStringList{totalLabel, real(t.opening), real(t.inwards), real(t.outwards), real(t.closing)};
    }
    QList<nav::TableColumn<QStringList>> columns;
    const QVariant totalShade = QBrush(AppTheme::summaryRow());
    for (int i = 0; i < headers.size(); ++i) {
        // The index is captured by value because the column outlives the loop; value(i) yields an
        // empty text if a row is shorter than the header.
        auto column = ReportPageParts::column<QStringList>(
            headers.at(i), [i](const QStringList& r) -> QString { return r.value(i); }, false);
        // The total is the last line; no day is written like it.
        column.background = [totalShade](const QStringList& r) {
            return r.value(0) == totalLabel ? totalShade : QVariant();
        };
        columns << column;
    }
    // The cast holds because the constructor creates the model with this very row type; the two
    // must change together.
    static_cast<nav::RowTableModel<QStringList>*>(m_model)->setColumnsAndRows(columns, rows);
}

void DateWiseStockReport::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Waits for the event loop, so that ready() runs after the show event has been handled. The
    // timer is tied to the page and is dropped with it; the captured pointer keeps the controller
    // alive for the call, and the QPointer turns null if the button is deleted first. Each show
    // event queues this again, not just the first.
    QTimer::singleShot(0, this, [controller = m_controller, product = QPointer<QWidget>(m_product)] {
        controller->ready();
        // The product button has the focus when the page opens.
        if (product)
            product->setFocus();
    });
}
