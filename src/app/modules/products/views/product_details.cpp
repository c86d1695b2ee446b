/*
 * Builds the product details dialog and starts the actions offered in it. Opening reads the
 * product by id, gives the dialog a controller of its own, selects the product there and builds
 * cards that fill themselves from that controller. A card rewrites its lines when a field it
 * follows changes, so the open dialog keeps up with its controller. An object owned by the dialog
 * keeps the controller alive, while the cards and the delete action reach it through weak
 * pointers. Delete reads the stored product again before acting; Edit, Copy and View Inventory
 * hand on the id, Copy together with the type.
 */
#include "product_details.h"

#include "app/database/models/product_db.h"
#include "app/modules/products/controllers/product_register_texts.h"
#include "app/modules/products/controllers/view_product_controller.h"
#include "app/modules/products/views/eliding_label.h"
#include "app/modules/products/views/product_editor.h"
#include "app/modules/products/views/product_inventories.h"
#include "app/modules/products/views/window_area.h"
#include "app/domain/extensions.h"
#include "app/connection/user_access.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "platform/navigation/navigator.h"
#include "platform/state/one_opening.h"
#include "platform/widgets/asker.h"
#include "platform/widgets/page_over_dialog.h"
#include "app/domain/log_categories.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDebug>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

// Widest dialog area, in pixels, that still gets the stacked layout; the comparison includes 600
// itself.
constexpr int detailsNarrowFrom = 600;

QLabel* boldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// One line of a card: a bold label, then the value cut with an ellipsis.
QWidget* line(const QString& label, const QString& value, const QString& toolTip, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("detailLine"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    QLabel* name = boldLabel(label, row);
    name->setObjectName(QStringLiteral("lineLabel"));
    layout->addWidget(name);
    auto* shown = new ElidingLabel(value, row);
    shown->setObjectName(QStringLiteral("lineValue"));
    // The value takes all the width the bold name leaves. It needs the stretch because an
    // ElidingLabel ignores its own size hint.
    layout->addWidget(shown, 1);
    if (!toolTip.isEmpty()) {
        name->setToolTip(toolTip);
        shown->setToolTip(toolTip);
    }
    return row;
}

// A card titled `heading` whose lines `fill` writes again whenever `refresh` is called.
class Card : public QFrame {
public:
    // `m_lines` starts without a parent and belongs to the column once it is added there. The
    // first `refresh` runs inside the constructor, before the caller has a pointer to the card,
    // which is why `fill` receives the card as its argument.
    Card(const QString& heading, std::function<void(Card*)> fill, QWidget* parent = nullptr)
        : QFrame(parent), m_fill(std::move(fill)), m_lines(new QVBoxLayout)
    {
        setObjectName(QStringLiteral("productDetailsCard"));
        setAccessibleName(heading);
        setFrameShape(QFrame::StyledPanel);
        auto* column = new QVBoxLayout(this);
        QLabel* title = boldLabel(heading, this);
        QFont big = title->font();
        big.setPixelSize(15);
        title->setFont(big);
        column->addWidget(title);
        column->addLayout(m_lines);
        column->addStretch();
        refresh();
    }

    void refresh()
    {
        // Taking an item out of a layout passes it to the caller, and deleting the item does not
        // delete its widget, so both are deleted here. Without the first delete the old lines
        // would stay visible as children of the card under the new ones.
        while (QLayoutItem* item = m_lines->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        m_fill(this);
    }
    void add(QWidget* widget) { m_lines->addWidget(widget); }
    void addNote(const QString& text) { m_lines->addWidget(new QLabel(text, this)); }

private:
    std::function<void(Card*)> m_fill;
    QVBoxLayout* m_lines;
};

// Re-fills `card` after every change of `field`.
template <class Field>
void follow(const Field& field, Card* card)
{
    // Call this after the card is built: the constructor has already written the first lines, and
    // this only covers later changes.
    field.listen(card, [card] { card->refresh(); });
}

using Controller = std::shared_ptr<ViewProductController>;

// A card that writes its lines from the controller while it exists.
Card* cardOf(const QString& heading, const Controller& c, std::function<void(Card*, ViewProductController&)> fill)
{
    // A strong pointer here would let a card prolong the controller's life. If the controller is
    // gone when a refresh comes, the old lines are still removed and nothing replaces them, so the
    // card keeps just its title.
    const std::weak_ptr<ViewProductController> weak = c;
    return new Card(heading, [weak, fill](Card* self) {
        if (const auto alive = weak.lock())
            fill(self, *alive);
    });
}

Card* detailsCard(const Controller& c)
{
    Card* card = cardOf(ProductRegisterTexts::detailsTitle, c, [](Card* self, ViewProductController& shown) {
        // Name and description carry their whole text as a tool tip, since they may be cut; the
        // other lines pass an empty one and get none.
        self->add(line(QStringLiteral("Product Name: "), shown.productName(), shown.productName(), self));
        self->add(line(QStringLiteral("Product Code: "), shown.productCode(), {}, self));
        self->add(line(QStringLiteral("Description: "), shown.productDescription(), shown.productDescription(), self));
        self->add(line(QStringLiteral("Package Qty: "), shown.packageQty(), {}, self));
        self->add(line(QStringLiteral("Created: "), shown.createdDate(), {}, self));
        self->add(line(QStringLiteral("Category: "), shown.categoryName(), {}, self));
    });
    // The fields are listed by address so that the controller's own objects are followed, not
    // copies. A change of one field rewrites all the lines of the card.
    for (const rx::Rx<QString>* field :
         {&c->productName, &c->productCode, &c->productDescription, &c->packageQty, &c->createdDate, &c->categoryName})
        follow(*field, card);
    return card;
}

Card* specificationsCard(const Controller& c)
{
    Card* card = cardOf(ProductRegisterTexts::specificationsTitle, c, [](Card* self, ViewProductController& shown) {
        if (shown.productSpecifications.isEmpty())
            self->addNote(ProductRegisterTexts::noSpecifications);
        // For an empty list this loop adds nothing, so the note above stands alone.
        for (const specification_info& spec : shown.productSpecifications.values())
            self->add(line(spec.field + QLatin1Char(':'), spec.value, spec.value, self));
    });
    follow(c->productSpecifications, card);
    return card;
}

Card* inventoryCard(const Controller& c)
{
    Card* card = cardOf(ProductRegisterTexts::inventoryTitle, c, [](Card* self, ViewProductController& shown) {
        if (shown.stageStock.isEmpty())
            self->addNote(ProductRegisterTexts::noInventory);
        for (const StageStockItem& item : shown.stageStock.values()) {
            const QString name = StageName::displayName(item.stage);
            const QString text = ProductDetails::stockText(item);
            // The tool tip repeats the name with the amounts, for example "name: text", so the
            // whole line can be read when the value is cut.
            self->add(line(name + QLatin1Char(':'), text, name + QStringLiteral(": ") + text, self));
        }
    });
    follow(c->stageStock, card);
    return card;
}

Card* billOfMaterialCard(const Controller& c)
{
    Card* card = cardOf(ProductRegisterTexts::billOfMaterialTitle, c, [](Card* self, ViewProductController& shown) {
        if (shown.bomItems.isEmpty())
            self->addNote(ProductRegisterTexts::noBillOfMaterial);
        for (const std::shared_ptr<PurchaseProducts>& item : shown.bomItems.values())
            self->add(line(item->name + QStringLiteral(": "), item->quantity.text() + QLatin1Char(' ') + item->unitName,
                           {}, self));
    });
    // Follows the list as a whole; the lines copy their text from the items when they are written.
    follow(c->bomItems, card);
    return card;
}

// Reads the product again; runs `then` with it while it exists and the dialog that asked is
// still open. One read at a time: a second press meanwhile asks nothing more.
void withStoredProduct(const QString& productId, std::function<void(const product_info&)> then)
{
    // Static, so all details dialogs share it: a read still running for one of them also counts
    // against a press in another.
    static rx::OneOpening opening;
    rx::runLogged(opening.open(
                      nav::askingScreen(), [productId] { return ProductDB::instance().getProductsById(productId); },
                      [next = std::move(then)](std::optional<product_info> product) {
                          // A product deleted in the meantime arrives as an empty optional, and
                          // `next` is then not called.
                          if (product)
                              next(*product);
                      }),
                  rx::LogError{lcProducts, "The product cannot be read:"});
}

} // namespace

namespace ProductDetails {

// Purchase stock adds total and used amounts, where the total is what is left plus what was used:
// stock 5 and used 3 give a total of 8. Other stages give the stock times the package multiplier
// as units: stock 4 with a multiplier of 12 gives 48 Units.
QString stockText(const StageStockItem& item)
{
    QString text =
        DoubleExtension::toDecimalPlacesString(item.stock) + QLatin1Char(' ') + item.unitName + QLatin1Char(' ');
    if (item.stage == Stages::purchaseStock)
        return text + QStringLiteral(" (Total: ") + DoubleExtension::toDecimalPlacesString(item.stock + item.used)
            + QStringLiteral(", Used: ") + DoubleExtension::toDecimalPlacesString(item.used) + QLatin1Char(')');
    return text + QLatin1Char('(') + DoubleExtension::toShortestString(item.stock * item.pkgMultiplier)
        + QStringLiteral(" Units)");
}

namespace {

// Holds a dialog's own controller for as long as the dialog lives.
class ControllerHolder : public QObject {
public:
    ControllerHolder(Controller held, QObject* owner) : QObject(owner), m_held(std::move(held)) {}

private:
    Controller m_held;
};

// The order matters: the controller has its product selected before the cards are built, because
// each card fills itself while it is constructed. `product` is only a reference to the caller's
// value, so the button handlers copy the id instead of keeping it.
HkDialog* showDetails(const product_info& product)
{
    // The register shows the type of the product last looked at, as when the details were its own.
    const ProductType type = enumFromIndex<ProductType>(product.type);
    ViewProductController::shared()->registerType.set(type);
    // The dialog's own: another one opened meanwhile shows its product without changing this one.
    const Controller controller = ViewProductController::forDetails();
    controller->onProductSelected(product);

    QWidget* window = productDialogWindow();
    const QSize area = productDialogArea();
    // An area 1000 wide gives a body of 800 - 48 = 752 by 500 with the cards side by side. An area
    // of 500 by 700 gives 400 - 48 = 352 by 700 with the cards stacked.
    const bool narrow = area.width() <= detailsNarrowFrom;
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("productDetailsBody"));
    // Within the dialog's frame, which may be no wider than the box itself.
    body->setFixedSize(int(area.width() * 0.8) - 48, narrow ? area.height() : 500);
    auto* cards = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, body);
    auto* first = new QVBoxLayout();
    first->addWidget(detailsCard(controller), 1);
    first->addWidget(specificationsCard(controller), 1);
    cards->addLayout(first, 1);
    cards->addWidget(inventoryCard(controller), 1);
    // Decided once while building: a later change of type in the controller neither adds nor
    // removes this card.
    if (controller->registerType() == ProductType::sales)
        cards->addWidget(billOfMaterialCard(controller), 1);

    QList<QWidget*> actions;
    auto* close = GetViews::dialogButton(QStringLiteral("Close"), true);
    actions << close;
    // These stay null when the user lacks the right to the action, so each must be tested before
    // it is connected below.
    QPushButton* edit = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* copy = nullptr;
    if (ViewProductController::canUpdateProduct())
        actions << (edit = GetViews::dialogButton(QStringLiteral("Edit"), false));
    if (ViewProductController::canDeleteProduct())
        actions << (remove = GetViews::dialogButton(QStringLiteral("Delete"), false));
    if (PermissionsManager::checkModuleAccess(AccessLevel::create, ModuleKey::product))
        actions << (copy = GetViews::dialogButton(QStringLiteral("Copy"), false));
    auto* inventory = GetViews::dialogButton(QStringLiteral("View Inventory"), false);
    actions << inventory;

    const int maxHeight = narrow ? area.height() : int(area.height() * 0.8);
    auto* dialog =
        new HkDialog(ProductRegisterTexts::detailsTitle, body, actions, int(area.width() * 0.8), maxHeight, window);
    dialog->setObjectName(QStringLiteral("ProductDetails"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // `controller` is a local strong pointer that ends with this function. The holder, a child of
    // the dialog, carries the ownership on until the dialog is destroyed; without it the weak
    // pointers in the cards and in the delete handler would have nothing to lock.
    new ControllerHolder(controller, dialog);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    const QString id = product.id;
    if (edit) {
        // Edit closes the details before its page is pushed, whereas Copy below opens its page
        // over the dialog and leaves it open.
        QObject::connect(edit, &QPushButton::clicked, dialog, [dialog, id] {
            dialog->accept();
            ProductEditor::openEdit(id);
        });
    }
    if (copy) {
        QObject::connect(copy, &QPushButton::clicked, dialog, [dialog, id, type] {
            nav::openPageOverDialog(dialog, [id, type] { ProductEditor::openCopy(type, id); });
        });
    }
    if (remove) {
        // Both the read and the deletion finish later, when the dialog may already be destroyed.
        // The guarded pointer and the weak controller turn a late answer into nothing instead of a
        // use of freed objects, and the dialog closes only from the callback handed to the
        // deletion.
        const QPointer<HkDialog> guarded = dialog;
        const std::weak_ptr<ViewProductController> weak = controller;
        QObject::connect(remove, &QPushButton::clicked, dialog, [guarded, id, weak] {
            withStoredProduct(id, [guarded, weak](const product_info& stored) {
                const auto own = weak.lock();
                if (!own)
                    return;
                own->onClickDeleteProduct(stored, [guarded] {
                    if (guarded)
                        guarded->accept();
                });
            });
        });
    }
    QObject::connect(inventory, &QPushButton::clicked, dialog,
                     [id] { ProductInventories::productInventoriesView(id); });
    dialog->resize(int(area.width() * 0.8), maxHeight);
    dialog->open();
    return dialog;
}

} // namespace

// The id is taken by value so that the coroutine holds its own copy while it waits, whatever
// becomes of the caller's string.
QCoro::Task<HkDialog*> productDetailsDialog(QString productId)
{
    // One opening at a time, and none over a page the user has left.
    static rx::OneOpening opening;
    QCoro::Task<HkDialog*> opened = opening.openShown<HkDialog>(
        nav::askingScreen(), [productId] { return ProductDB::instance().getProductsById(productId); },
        [](std::optional<product_info> product) { return product ? showDetails(*product) : nullptr; });
    co_return co_await std::move(opened);
}

} // namespace ProductDetails
