/*
 * Shows and edits the material lines of a product in a table, and offers a search dialog for
 * adding more. The lines live in the shared AddProductController; this widget listens to them and
 * builds the table anew whenever the list or the right to edit it changes. Edits go straight into
 * the row objects, while adding and removing go through the controller and come back as a list
 * change. The shared pointers to the controller keep it alive for callbacks and waits that may
 * outlast the widget.
 */
#include "add_bom.h"

#include "app/modules/products/controllers/add_product_controller.h"
#include "app/widgets/focus_next.h"
#include "app/modules/products/views/product_editor.h"
#include "app/domain/unit_of_measures.h"
#include "app/connection/user_access.h"
#include "app/widgets/event_hook.h"
#include "app/widgets/form_line_edit.h"
#include "app/widgets/hk_dialog.h"
#include "app/widgets/pick_list_dialog.h"
#include "app/widgets/plus_button.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Indexed by a row's baseUnit, so the order matters: 2 gives "Length". An index outside the list
// gives an empty label, because it is read with value().
const QStringList categoryLabels{QStringLiteral("Area"), QStringLiteral("Individual Units"), QStringLiteral("Length"),
                                 QStringLiteral("Volume"), QStringLiteral("Weight")};

QList<product_info> shownCandidates(const AddProductController& controller, const QString& term)
{
    QList<product_info> out;
    for (const product_info& product : controller.bomCandidates.values()) {
        if (PickListDialog::matches(product.name, term) || PickListDialog::matches(product.code, term))
            out.append(product);
    }
    return out;
}

// Compares codes, not ids; the result sets the tick in the search dialog.
bool isListed(const AddProductController& controller, const product_info& product)
{
    for (const auto& row : controller.bomRows.values()) {
        if (row->code == product.code)
            return true;
    }
    return false;
}

// The unit drop-down of one row with its message under it.
QWidget* unitCell(const std::shared_ptr<PurchaseProducts>& row, bool locked, QWidget* parent)
{
    auto* cell = new QWidget(parent);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    auto* box = new QComboBox(cell);
    box->setMaximumWidth(150);
    box->setAccessibleName(categoryLabels.value(row->baseUnit));
    // Labelled by its unit category above it: inside, the category's name read as a chosen unit.
    auto* caption = new QLabel(categoryLabels.value(row->baseUnit), cell);
    caption->setObjectName(QStringLiteral("fieldCaption"));
    caption->setBuddy(box);
    const UnitConverter units;
    // A category the converter does not know leaves the box empty instead of stopping the whole
    // table.
    try {
        const QList<Unit> list = units.getUnitsForCategory(row->baseUnit);
        for (int i = 0; i < list.size(); ++i)
            box->addItem(units.getUnitName(row->baseUnit, i), i);
    } catch (const std::exception&) {
    }
    // The unit is found by its stored data, not by position. A row without a unit, or with one not
    // in the list, shows no selection.
    box->setCurrentIndex(row->unit() ? box->findData(*row->unit()) : -1);
    box->setEnabled(!locked);
    // The activated signal comes only from the user's choice, so filling the box above does not
    // write to the row. The handler holds the row, which therefore lives at least as long as the
    // cell.
    QObject::connect(box, &QComboBox::activated, cell,
                     [row, box](int index) { row->unit.set(box->itemData(index).toInt()); });
    auto* error = new QLabel(cell);
    error->setObjectName(QStringLiteral("FieldError"));
    const auto showError = [row, error] {
        error->setText(row->unitError().value_or(QString()));
        error->setVisible(row->unitError().has_value());
    };
    row->unitError.listen(error, showError);
    // Shows the present state at once, since a rebuilt cell may belong to a row that already has a
    // message.
    showError();
    column->addWidget(caption);
    column->addWidget(box);
    column->addWidget(error);
    return cell;
}

} // namespace

AddBom::AddBom(std::shared_ptr<AddProductController> controller, QWidget* parent)
    : QWidget(parent),
      m_controller(std::move(controller)),
      m_add(new PlusButton([this] { addPurchaseProductDialog(); }, QStringLiteral("Add Bill Of Material"), this)),
      m_table(new QTableWidget(this))
{
    auto* column = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Bill of Materials"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    title->setFont(bold);
    head->addWidget(title);
    head->addStretch();
    head->addWidget(m_add);
    column->addLayout(head);
    m_table->setColumnCount(5);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Code"), QStringLiteral("Quantity"),
                                        QStringLiteral("Unit"), QString()});
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Must follow the call that stretches all columns, which would otherwise override the fixed
    // width of the remove column.
    m_table->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Fixed);
    m_table->setColumnWidth(4, 40);
    // Four columns of about 130 and the remove column: the narrow form in the dialog opened from
    // a picker on a small window still shows the whole table.
    m_table->setMinimumWidth(560);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    // No window is known yet, so this first height comes from the primary screen; showEvent
    // corrects it.
    fitTableToWindow();
    column->addWidget(m_table);
    m_controller->bomRows.listen(this, [this] { rebuild(); });
    m_controller->canEditBom.listen(this, [this] { rebuild(); });
    rebuild();
}

// Can run many times. The remembered window keeps a second event filter from being installed on
// the same window, while the height is set anew on each show.
void AddBom::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window is known once the page or the nested editor's dialog is shown in it.
    QWidget* top = HkDialog::applicationWindow(this);
    if (top && top != m_window) {
        m_window = top;
        top->installEventFilter(new EventHook(
            [this](QObject*, QEvent* happened) {
                if (happened->type() == QEvent::Resize)
                    fitTableToWindow();
                // False lets the resize go on to the window itself.
                return false;
            },
            this));
    }
    fitTableToWindow();
}

void AddBom::fitTableToWindow()
{
    const QWidget* top = m_window ? m_window.data() : nullptr;
    const int height = top ? top->height() : QApplication::primaryScreen()->size().height();
    // One fifth of the height in whole pixels: 1080 gives 216 and 803 gives 160.
    m_table->setFixedHeight(height / 5);
}

// Replaces every item and cell widget, so nothing that must last may be kept in a cell; the values
// stay in the row objects.
void AddBom::rebuild()
{
    const bool locked = !m_controller->canEditBom();
    const QList<std::shared_ptr<PurchaseProducts>> rows = m_controller->bomRows.values();
    m_table->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const auto& row = rows.at(i);
        m_table->setItem(i, 0, new QTableWidgetItem(row->name));
        m_table->setItem(i, 1, new QTableWidgetItem(row->code));
        auto* quantity = new FormLineEdit(row->quantity, QStringLiteral("Quantity"));
        quantity->setMaximumWidth(100);
        // Allows digits with at most one point, such as "12.5" or ".5", and refuses a sign or an
        // exponent. Empty text passes here and is left to the field's own validation.
        quantity->lineEdit()->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*\\.?\\d*$")), quantity));
        quantity->lineEdit()->setReadOnly(locked);
        // The quantity's message shows from the first edit on, not only at Save.
        const std::weak_ptr<PurchaseProducts> edited = row;
        // Reacts to typing only, not to text set by code. The weak pointer keeps this handler from
        // prolonging the life of a removed row.
        connect(quantity->lineEdit(), &QLineEdit::textEdited, quantity, [edited] {
            if (const auto shown = edited.lock())
                shown->quantity.validate();
        });
        m_table->setCellWidget(i, 2, quantity);
        m_table->setCellWidget(i, 3, unitCell(row, locked, m_table));
        auto* remove = new QToolButton(m_table);
        remove->setText(QStringLiteral("✕"));
        remove->setObjectName(QStringLiteral("DeleteMark"));
        remove->setFocusPolicy(Qt::NoFocus);
        // The button remembers the row's id, not its index, which shifts when an earlier row is
        // removed.
        const QString id = row->id;
        const std::shared_ptr<AddProductController> controller = m_controller;
        connect(remove, &QToolButton::clicked, this, [controller, id] { controller->removeBomRow(id); });
        m_table->setCellWidget(i, 4, remove);
        m_table->setRowHeight(i, 64);
    }
}

PickListDialog* AddBom::addPurchaseProductDialog()
{
    const std::shared_ptr<AddProductController> controller = m_controller;
    // Holds the products of the last search. The dialog reports a choice as an index, which must
    // be read against the same filtered list that was shown.
    auto shown = std::make_shared<QList<product_info>>();
    // The callback for a new product needs the dialog before it exists, so it gets this holder,
    // filled after construction. The inner pointer turns null once the dialog is deleted.
    auto dialog = std::make_shared<QPointer<PickListDialog>>();
    QPointer<AddBom> self = this;
    const bool mayCreate = PermissionsManager::checkModuleAccess(AccessLevel::create, ModuleKey::product);
    auto* created = new PickListDialog(
        QStringLiteral("Add Bill Of Material"), QStringLiteral("Search Product"),
        [controller, shown](const QString& term) {
            *shown = shownCandidates(*controller, term);
            QList<PickListEntry> entries;
            for (const product_info& product : std::as_const(*shown))
                entries.append(PickListEntry{product.name, product.code, isListed(*controller, product)});
            return entries;
        },
        [controller, shown](int index) { controller->onBomProductSelect(shown->at(index)); },
        mayCreate ? QStringLiteral("Add New Product") : QString(),
        [self, dialog] {
            if (self)
                self->addNewProduct(*dialog);
        },
        window());
    *dialog = created;
    created->setAttribute(Qt::WA_DeleteOnClose);
    // The ticks follow the rows and the list follows the candidates.
    controller->bomRows.listen(created, [created] { created->refresh(); });
    controller->bomCandidates.listen(created, [created] { created->refresh(); });
    connect(created->cancelButton(), &QPushButton::clicked, this, [self] {
        // Moves the focus in a later pass of the event loop, after the click has been handled. The
        // widget is tested again there because it may be gone by then.
        if (self)
            QTimer::singleShot(0, self, [self] {
                if (self)
                    focusNext(self->m_add);
            });
    });
    // Returns at once, so the caller gets a live dialog. It deletes itself on closing, so the
    // pointer must not be used after that.
    created->open();
    created->search()->setFocus();
    Q_EMIT searchShown(created);
    return created;
}

// The candidates are read again before the selection, so the new product is among them when it is
// chosen. The widget may vanish during either wait; the test then ends the method without adding a
// row. The saved product may be empty and is passed on as it is.
QCoro::Task<void> AddBom::addNewProduct(QWidget* over)
{
    QPointer<AddBom> self = this;
    const std::shared_ptr<AddProductController> controller = m_controller;
    const std::optional<product_info> saved =
        co_await ProductEditor::openNested(ProductType::purchase, over ? over : window());
    co_await controller->populateBillOfmaterial();
    if (!self)
        co_return;
    controller->onBomProductSelect(saved);
}
