/*
 * Builds the product list page and binds it to a shared controller. Search text, type segments and
 * header clicks go to the controller; its observables call back into the page, which refills the
 * rows, marks the sorted column and chooses between spinner, empty text and table. The page keeps
 * no search or sort state of its own. Showing it asks for a load when the list held belongs to the
 * other type.
 */
#include "view_products.h"

#include "app/modules/products/controllers/product_register_texts.h"
#include "app/modules/products/controllers/view_product_controller.h"
#include "app/modules/products/views/product_details.h"
#include "app/modules/products/views/product_editor.h"
#include "app/modules/products/views/product_row_delegate.h"
#include "app/modules/products/views/product_thumbnails.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/hk_layout.h"
#include "app/widgets/register_bar.h"
#include "app/widgets/sync_sign.h"
#include "platform/widgets/column_fit.h"
#include "platform/widgets/row_table_view.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The number is a position in the list, so 3 gives Volume; a number outside 0 to 4 gives an empty
// text, as QStringList::value() does not fail on a bad index.
QString unitCategoryName(int baseUnit)
{
    static const QStringList names{QStringLiteral("Area"), QStringLiteral("Individual Units"), QStringLiteral("Length"),
                                   QStringLiteral("Volume"), QStringLiteral("Weight")};
    return names.value(baseUnit);
}

// The category text is looked up through the controller each time a cell is read, not stored in
// the row. That is why a change of category names needs a repaint only. The weak pointer keeps the
// columns from prolonging the controller's life; once it is gone the cell reads as without
// category.
QList<nav::TableColumn<product_info>> columns(std::weak_ptr<ViewProductController> controller)
{
    using Column = nav::TableColumn<product_info>;
    Column lead = SyncSign::column<product_info>([](const product_info& p) { return ActionTypes(p.action); });
    Column name{QStringLiteral("Product Name"), [](const product_info& p) { return p.name; }};
    name.detail = [](const product_info& p) { return p.description.value_or(QString()); };
    name.toolTip = name.text;
    Column code{QStringLiteral("Product Code"), [](const product_info& p) { return p.code; }};
    Column pkg{QStringLiteral("Qty pkg"), [](const product_info& p) { return QString::number(p.pkgMultiplier); }};
    pkg.headerToolTip = QStringLiteral("Qty per Package");
    Column unit{QStringLiteral("Unit"), [](const product_info& p) { return unitCategoryName(p.baseUnit); }};
    Column category{QStringLiteral("Category"), [controller](const product_info& p) {
                        const auto alive = controller.lock();
                        return alive ? alive->categoryCell(p) : ProductRegisterTexts::noCategory;
                    }};
    for (Column* each : {&name, &code, &unit, &category})
        each->headerToolTip = each->header;
    for (Column* each : {&pkg, &unit, &category})
        each->sortable = false;
    // The lead column must stay first: the constructor fixes section 0 to the delegate's lead
    // width, and showRows() treats column 0 as no column to mark.
    return {lead, name, code, pkg, unit, category};
}

} // namespace

// Members are initialised in the order of their declaration, so m_controller and m_thumbnails are
// ready before the rows and the delegate take them. The bar, the stack and the table start without
// a parent and get one when they are added to a layout or to the stack.
ViewProducts::ViewProducts(QWidget* parent)
    : QWidget(parent),
      m_controller(ViewProductController::shared()),
      m_bar(new RegisterBar(850,
                            {{QStringLiteral("Purchase"), enumIndex(ProductType::purchase)},
                             {QStringLiteral("Sales"), enumIndex(ProductType::sales)}})),
      m_body(new QStackedWidget()),
      m_thumbnails(new ProductThumbnails(this)),
      m_rows(new nav::RowTableModel<product_info>(
          columns(m_controller), [](const product_info& p) { return p.id; }, this)),
      m_table(new nav::RowTableView())
{
    setObjectName(QStringLiteral("ViewProducts"));

    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    searchField()->setObjectName(QStringLiteral("productSearch"));
    searchField()->setPlaceholderText(ProductRegisterTexts::searchHint);
    addButton()->setObjectName(QStringLiteral("addProducts"));
    addButton()->setText(ProductRegisterTexts::addProducts);
    column->addWidget(m_bar);

    auto* loading = new QWidget();
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new BusyIndicator(loading), 0, Qt::AlignCenter);
    // The pages must be added in the order of Body: loading 0, empty 1, table 2. showBody() and
    // body() cast between the enum and the stack's index with no other mapping.
    m_body->addWidget(loading);
    auto* empty = new QLabel(ProductRegisterTexts::noProducts);
    empty->setAlignment(Qt::AlignCenter);
    m_body->addWidget(empty);
    m_table->setObjectName(QStringLiteral("productsTable"));
    m_table->setRowModel(m_rows);
    // A header click comes out as sortAsked and goes to the controller, whose sort state
    // showRows() then reads back.
    m_table->setSorting(nav::RowTableView::Sorting::byOwner);
    m_table->setItemDelegate(new ProductRowDelegate(m_thumbnails, m_table));
    m_table->setShowGrid(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->setDefaultSectionSize(ProductRowDelegate::rowHeight);
    QHeaderView* header = m_table->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, ProductRowDelegate::leadWidth);
    nav::fitColumnsOrScroll(m_table);
    m_body->addWidget(m_table);
    column->addWidget(m_body, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new HKLayout(content, ProductRegisterTexts::pageTitle));

    const std::weak_ptr<ViewProductController> controller = m_controller;
    connect(searchField(), &QLineEdit::textChanged, this, [controller](const QString& text) {
        if (const auto alive = controller.lock())
            alive->setSearchTerm(text);
    });
    // The segment ids are the enumIndex() values given to the bar above, so enumFromIndex() turns
    // an id back into its type.
    connect(m_bar->segments(), &QButtonGroup::idClicked, this, [controller](int id) {
        if (const auto alive = controller.lock())
            alive->chooseRegisterType(enumFromIndex<ProductType>(id));
    });
    connect(addButton(), &QPushButton::clicked, this, [controller] {
        if (const auto alive = controller.lock())
            ProductEditor::openNew(alive->registerType());
    });
    connect(m_table, &nav::RowTableView::sortAsked, this, [controller](int sortColumn, Qt::SortOrder order) {
        if (const auto alive = controller.lock())
            alive->sortProducts(sortColumn, order == Qt::AscendingOrder);
    });
    connect(m_table, &nav::RowTableView::rowActivated, this,
            [](const QString& id) { ProductDetails::productDetailsDialog(id); });
    // The product id is dropped and the whole visible area repainted, so no row has to be searched
    // for.
    connect(m_thumbnails, &ProductThumbnails::changed, m_table->viewport(), qOverload<>(&QWidget::update));

    m_controller->registerType.listen(this, [this] { showType(); });
    // The rows are filled before the stack is switched, so the table does not come up with the
    // former list.
    m_controller->products.listen(this, [this] {
        showRows();
        showBody();
    });
    // A search leaves the stack alone. One without hits shows a table with no rows, not the text
    // for no products, since showBody() looks at the unfiltered list.
    m_controller->searchTerm.listen(this, [this] { showRows(); });
    m_controller->categoryNames.listen(this, [this] { m_table->viewport()->update(); });
    m_controller->isLoading.listen(this, [this] { showBody(); });
    // The shared controller may still hold a term from earlier use. Setting it after the
    // connection sends the same term back to the controller once; the calls below then draw the
    // present state without waiting for a change.
    searchField()->setText(m_controller->searchTerm());
    showType();
    showRows();
    showBody();
}

QLineEdit* ViewProducts::searchField() const
{
    return m_bar->search();
}

QPushButton* ViewProducts::addButton() const
{
    return m_bar->addButton();
}

QPushButton* ViewProducts::segment(ProductType type) const
{
    return m_bar->segment(enumIndex(type));
}

ViewProducts::Body ViewProducts::body() const
{
    return Body(m_body->currentIndex());
}

// setChecked() does not raise the group's idClicked, so following the controller here does not
// call chooseRegisterType() again.
void ViewProducts::showType()
{
    segment(m_controller->registerType())->setChecked(true);
    addButton()->setVisible(ViewProductController::canCreateProduct());
}

void ViewProducts::showRows()
{
    m_rows->setRows(m_controller->getFiltered());
    const int sorted = m_controller->sortColumn();
    // A sort column of 0 would name the sign column and is passed as -1; 2 goes through unchanged
    // and marks Product Code.
    m_table->showSort(sorted == 0 ? -1 : sorted,
                      m_controller->isSortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Loading comes first: while it lasts the spinner covers even a filled list.
void ViewProducts::showBody()
{
    if (m_controller->isLoading())
        m_body->setCurrentIndex(int(Body::loading));
    else
        m_body->setCurrentIndex(int(m_controller->products.isEmpty() ? Body::empty : Body::table));
}

// Runs at every show, so a right to create products that changed while the page was hidden is
// picked up. A load already under way is left to finish rather than joined by a second.
void ViewProducts::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    addButton()->setVisible(ViewProductController::canCreateProduct());
    // A controller kept from the dashboard or a details dialog may hold the list of the other
    // type: opened for a purchase material, the toggle moved without a load.
    if (m_controller->loadedType() != m_controller->registerType() && !m_controller->isLoading())
        m_controller->loadProducts();
}
