/*
 * Builds the product form out of cards bound to one AddProductController, which holds the values
 * while the widgets show and change them. Edits go straight into the controller's observable
 * fields, and listeners bring changes from elsewhere back into the widgets. The image strip and
 * the specification list are thrown away and made anew when their lists change, so nothing may
 * keep pointers to their rows. The constructor has to create the cards before it starts listening
 * to the product type, since that listener touches widgets from two of them. Saving is left to the
 * controller, whose isSaved flag is turned into the saved() signal.
 */
#include "add_product.h"

#include "app/modules/products/views/add_bom.h"
#include "app/modules/products/views/category_picker.h"
#include "app/widgets/focus_next.h"
#include "app/widgets/footed_page.h"
#include "app/modules/products/views/type_toggle.h"
#include "app/widgets/form_line_edit.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "app/widgets/plus_button.h"
#include "platform/state/registry.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The position in this list is the value stored as the product's base unit, so reordering or
// inserting a label changes the meaning of stored numbers.
const QStringList baseUnitLabels{QStringLiteral("Area"), QStringLiteral("Individual Units"), QStringLiteral("Length"),
                                 QStringLiteral("Volume"), QStringLiteral("Weight")};

QFrame* card(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("Card"));
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    label->setFont(bold);
    return label;
}

// The default image chooser. A cancelled dialog gives an empty path, which becomes nullopt.
std::optional<QString> chooseImageFile()
{
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(),
                                                      QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

} // namespace

// The arguments are moved into m_args first, so the body has to read m_args and not args.
AddProduct::AddProduct(AddProductArgs args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)), m_chooseImage(&chooseImageFile)
{
    setObjectName(QStringLiteral("AddProduct"));
    auto made = std::make_shared<AddProductController>(m_args.copyProductId, m_args.productId, m_args.type);
    // A page shares the untagged registration with nobody else's editor: when one is there
    // already this opening keeps its own controller unregistered.
    m_controller = rx::Registry::instance().put(made, m_args.tag);
    // The registry gave back another controller, so the one made here replaces it in m_controller
    // and is initialised by hand. Without this the editor would show and save another editor's
    // product.
    if (m_controller != made) {
        m_controller = made;
        m_controller->onInit();
    }
    m_controller->showUnsyncedLimit = [] { return GetViews::showReachMaximumUnsynced(); };

    // The form is laid out for the width it gets: a page has the window's, the dialog opened from
    // a picker its own four fifths of it.
    const QWidget* top = parent ? parent->window() : QApplication::activeWindow();
    // Width 700 is wide and 699 is narrow; with no window to measure, the form is wide. It is
    // decided once, so a later resize does not rearrange the cards.
    const bool wide = !top || top->width() >= wideFormWidth;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(12);
    column->addWidget(imageCard(wide));
    column->addWidget(mainForm(wide));
    column->addWidget(specificationCard());
    m_bom = new AddBom(m_controller, content);
    column->addWidget(m_bom);
    column->addStretch();
    // A copy has no productId and so counts as a new product: its button says Save, and the
    // controller is given no id.
    m_save = new QPushButton(m_args.productId ? QStringLiteral("Update") : QStringLiteral("Save"));
    m_save->setMinimumSize(200, 40);
    auto* page = new FootedPage(content, {m_save}, this);
    page->scrollArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(page);

    // The handler holds its own reference to the controller and a copy of the id, so it needs
    // nothing from the widget when it runs.
    const std::shared_ptr<AddProductController> controller = m_controller;
    const std::optional<QString> productId = m_args.productId;
    connect(m_save, &QPushButton::clicked, this,
            [controller, productId] { controller->onClickSaveProducts(productId); });
    // The package field and the bill of materials both exist from here on, which showTypeParts
    // relies on. The direct call sets the state for the type the editor starts with.
    m_controller->selectedType.listen(this, [this] { showTypeParts(); });
    showTypeParts();
    // Only a change to true is passed on; a reset to false stays silent.
    m_controller->isSaved.listen(this, [this] {
        if (m_controller->isSaved())
            Q_EMIT saved();
    });
    // The tab order follows the form from the name on, then the rest of the page.
    setTabOrder(m_name->lineEdit(), m_description->lineEdit());
}

// Only a tagged registration is taken out. The untagged one may belong to another editor, as the
// constructor allows for, and removing it here would take that editor's controller out of the
// registry.
AddProduct::~AddProduct()
{
    if (!m_args.tag.isEmpty())
        rx::Registry::instance().remove<AddProductController>(m_args.tag);
}

QString AddProduct::title() const
{
    return m_args.productId ? QStringLiteral("Update Product") : QStringLiteral("Add Product");
}

// Puts the cursor in the name field on the first show only. Later show events, such as after the
// window was minimised, leave the focus where the user had it.
void AddProduct::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_focused)
        return;
    m_focused = true;
    QPointer<AddProduct> self = this;
    // The zero timer waits until the event loop runs again, so the focus is set after the current
    // show handling and not in the middle of it.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_name->lineEdit()->setFocus(Qt::OtherFocusReason);
    });
}

// Lays out the same widgets in two ways: wide puts the images on the left and the switches on the
// right in one row, narrow stacks them in a card twice as high.
QWidget* AddProduct::imageCard(bool wide)
{
    QFrame* frame = card(this);
    frame->setFixedHeight(wide ? 100 : 200);
    m_images = new QWidget(frame);
    auto* strip = new QHBoxLayout(m_images);
    strip->setContentsMargins(0, 0, 0, 0);
    m_addImage = new QToolButton(frame);
    m_addImage->setObjectName(QStringLiteral("AddImageButton"));
    m_addImage->setText(QStringLiteral("+\nAdd\nImage"));
    m_addImage->setFixedSize(75, 75);
    m_addImage->setAccessibleName(QStringLiteral("Add Image"));
    const std::shared_ptr<AddProductController> controller = m_controller;
    // m_chooseImage is read at the click and not copied here, so setImageChooser also works after
    // the editor has been built.
    connect(m_addImage, &QToolButton::clicked, this, [this, controller] { controller->pickImage(m_chooseImage); });
    m_enabled = new QCheckBox(QStringLiteral("Enabled"), frame);
    m_enabled->setChecked(m_controller->isEnabled());
    // This and the next connection bind both ways. They don't chase each other, because setChecked
    // emits toggled only when the state really changes.
    m_controller->isEnabled.listen(m_enabled, [this] { m_enabled->setChecked(m_controller->isEnabled()); });
    connect(m_enabled, &QCheckBox::toggled, this, [controller](bool on) { controller->isEnabled.set(on); });
    m_toggle = new TypeToggle(m_controller->selectedType, wide, frame);
    // Only a new product (or a copy) chooses its type.
    m_toggle->setLocked(m_args.productId.has_value());
    auto* group = new QVBoxLayout;
    group->addWidget(m_enabled, 0, wide ? Qt::AlignLeft : Qt::AlignHCenter);
    group->addWidget(m_toggle);
    if (wide) {
        auto* row = new QHBoxLayout(frame);
        row->addWidget(m_images);
        row->addWidget(m_addImage);
        row->addStretch();
        row->addLayout(group);
    } else {
        auto* column = new QVBoxLayout(frame);
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(m_images);
        row->addWidget(m_addImage);
        row->addStretch();
        column->addLayout(row);
        column->addLayout(group);
    }
    m_controller->selectedImages.listen(this, [this] { rebuildImages(); });
    rebuildImages();
    return frame;
}

// Makes a thumbnail for each image that is still wanted, in list order.
void AddProduct::rebuildImages()
{
    auto* strip = static_cast<QHBoxLayout*>(m_images->layout());
    // takeAt hands over the layout item but leaves its widget a child of the strip, so both have
    // to be deleted; otherwise old thumbnails would stay visible under the new ones.
    while (QLayoutItem* item = strip->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::shared_ptr<AddProductController> controller = m_controller;
    for (const auto& image : m_controller->selectedImages.values()) {
        // A removed image can stay in the controller's list with a mark, so the list's size is not
        // the number of thumbnails.
        if (image->markedForDeletion())
            continue;
        auto* thumb = new QLabel(m_images);
        thumb->setObjectName(QStringLiteral("ImageThumbnail"));
        thumb->setFixedSize(75, 75);
        thumb->setFrameShape(QFrame::Box);
        thumb->setAlignment(Qt::AlignCenter);
        QPixmap picture;
        // Data that can't be decoded leaves the pixmap null: the box stays empty, but its delete
        // button still works.
        picture.loadFromData(image->image);
        // The box frame takes one pixel on each side, so 73 of the 75 pixels are left for the
        // picture.
        thumb->setPixmap(picture.scaled(73, 73, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        auto* remove = new QToolButton(thumb);
        remove->setObjectName(QStringLiteral("DeleteMark"));
        remove->setText(QStringLiteral("✕"));
        remove->setFixedSize(18, 18);
        // The button lies over the picture outside any layout; x = 57 puts it in the top right
        // corner.
        remove->move(75 - 18, 0);
        remove->setFocusPolicy(Qt::NoFocus);
        // The handler holds the image itself and not its position, which may shift when other
        // images are added or removed.
        connect(remove, &QToolButton::clicked, this, [controller, image] { controller->deleteImage(image); });
        strip->addWidget(thumb);
    }
}

// Makes the text fields and the row of package quantity, category and base unit. The base unit has
// no field widget of its own, so its error label and its binding are put together here.
QWidget* AddProduct::mainForm(bool wide)
{
    QFrame* frame = card(this);
    auto* column = new QVBoxLayout(frame);
    m_code = new FormLineEdit(m_controller->code, QStringLiteral("Product Code"), frame);
    m_name = new FormLineEdit(m_controller->name, QStringLiteral("Product Name"), frame);
    m_description = new FormLineEdit(m_controller->description, QStringLiteral("Description"), frame);
    column->addWidget(m_code);
    column->addWidget(m_name);
    column->addWidget(m_description);
    m_package = new FormLineEdit(m_controller->pkgQty, QStringLiteral("Qty Per Package"), frame);
    m_package->setMaximumWidth(wide ? 335 : QWIDGETSIZE_MAX);
    // Accepts digits only, so no sign or decimal point can be typed; an empty field is allowed.
    m_package->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*$")), m_package));
    m_category = new CategoryPicker(m_controller, frame);

    auto* unitCell = new QWidget(frame);
    auto* unitColumn = new QVBoxLayout(unitCell);
    unitColumn->setContentsMargins(0, 0, 0, 0);
    m_baseUnit = new QComboBox(unitCell);
    m_baseUnit->setPlaceholderText(QStringLiteral("Base Unit"));
    m_baseUnit->setAccessibleName(QStringLiteral("Base Unit"));
    m_baseUnit->setMinimumHeight(36);
    // Each item carries its list position as data, and that number is what the controller gets.
    for (int i = 0; i < baseUnitLabels.size(); ++i)
        m_baseUnit->addItem(baseUnitLabels.at(i), i);
    auto* unitError = new QLabel(unitCell);
    unitError->setObjectName(QStringLiteral("FieldError"));
    unitColumn->addWidget(m_baseUnit);
    unitColumn->addWidget(unitError);
    // Shows the unit and its error together, so one function can serve both listeners. With no
    // unit, or a number that findData doesn't know, the index becomes -1 and the placeholder is
    // shown.
    const auto showUnit = [this, unitError] {
        const auto& unit = m_controller->selectedBaseUnit();
        m_baseUnit->setCurrentIndex(unit ? m_baseUnit->findData(*unit) : -1);
        unitError->setText(m_controller->baseUnitError().value_or(QString()));
        unitError->setVisible(m_controller->baseUnitError().has_value());
    };
    m_controller->selectedBaseUnit.listen(this, showUnit);
    m_controller->baseUnitError.listen(this, showUnit);
    showUnit();
    const std::shared_ptr<AddProductController> controller = m_controller;
    // activated comes only from a choice by the user, not from setCurrentIndex, so showUnit can't
    // set off this handler or move the focus while a product is being loaded.
    connect(m_baseUnit, &QComboBox::activated, this, [this, controller](int index) {
        controller->selectedBaseUnit.set(m_baseUnit->itemData(index).toInt());
        controller->baseUnitError.set(std::nullopt);
        // The specification card is built after this form, so the button is looked up when the
        // handler runs and not captured here.
        if (m_addSpec)
            m_addSpec->setFocus(Qt::TabFocusReason);
    });

    // The cast gives both branches one type. Equal stretch shares the width in the wide form, and
    // top alignment keeps the three inputs level when one of them shows an error below it.
    QBoxLayout* row = wide ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
    row->addWidget(m_package, 1, Qt::AlignTop);
    row->addWidget(m_category, 1, Qt::AlignTop);
    row->addWidget(unitCell, 1, Qt::AlignTop);
    column->addLayout(row);
    return frame;
}

QWidget* AddProduct::specificationCard()
{
    QFrame* frame = card(this);
    auto* column = new QVBoxLayout(frame);
    auto* head = new QHBoxLayout;
    head->addWidget(heading(QStringLiteral("Specifications"), frame));
    head->addStretch();
    // Must be set before rebuildSpecifications runs, because the tab order of the rows starts at
    // this button.
    m_addSpec = new PlusButton([this] { specificationDialog(); }, QStringLiteral("Add Specification"), frame);
    head->addWidget(m_addSpec);
    column->addLayout(head);
    auto* scroll = new QScrollArea(frame);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    const QWidget* top = QApplication::activeWindow();
    // A fifth of the window's height, but at least 150: a height of 1000 gives 200, one of 600
    // gives 120 raised to 150. Without an active window 768 is assumed, giving 153.
    scroll->setFixedHeight(qMax(150, int((top ? top->height() : 768) * 0.2)));
    m_specs = new QWidget(scroll);
    // The layout installs itself on m_specs, where rebuildSpecifications finds it again.
    new QVBoxLayout(m_specs);
    scroll->setWidget(m_specs);
    column->addWidget(scroll);
    m_controller->specEntries.listen(this, [this] { rebuildSpecifications(); });
    rebuildSpecifications();
    return frame;
}

// Replaces all rows with new ones from specEntries. Typed values survive this because they are
// kept in the entries, not in the line edits.
void AddProduct::rebuildSpecifications()
{
    auto* list = static_cast<QVBoxLayout*>(m_specs->layout());
    while (QLayoutItem* item = list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<std::shared_ptr<SpecsDispay>> rows = m_controller->specEntries.values();
    if (rows.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("No specifications added yet"), m_specs);
        none->setAlignment(Qt::AlignCenter);
        list->addWidget(none);
        return;
    }
    const std::shared_ptr<AddProductController> controller = m_controller;
    QWidget* previous = m_addSpec;
    for (const auto& spec : rows) {
        auto* line = new QWidget(m_specs);
        // A hidden entry still gets its row. The explicit hide matters, as a layout shows new
        // children that were not hidden on purpose.
        line->setVisible(spec->visible());
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(spec->name, line);
        label->setMinimumWidth(140);
        auto* edit = new QLineEdit(spec->value(), line);
        edit->setPlaceholderText(spec->name);
        edit->setAccessibleName(spec->name);
        // textEdited reports typing only, not setText, so the listener below does not write back
        // into the entry.
        connect(edit, &QLineEdit::textEdited, line, [spec](const QString& text) { spec->value.set(text); });
        // The comparison skips the echo of the user's own typing; setting the same text again
        // would throw the cursor to the end of the field.
        spec->value.listen(edit, [edit, spec] {
            if (edit->text() != spec->value())
                edit->setText(spec->value());
        });
        enterMovesOn(edit);
        auto* remove = new QToolButton(line);
        remove->setObjectName(QStringLiteral("DeleteMark"));
        remove->setText(QStringLiteral("✕"));
        remove->setFocusPolicy(Qt::NoFocus);
        const QString id = spec->id;
        connect(remove, &QToolButton::clicked, line, [controller, id, line] {
            controller->hideSpec(id);
            line->hide();
        });
        row->addWidget(label);
        row->addWidget(edit, 1);
        row->addWidget(remove);
        list->addWidget(line);
        // Chains the new fields one after the other, starting at the add button. It has to be
        // redone on each rebuild, since the old fields and their places in the chain are gone.
        if (previous)
            setTabOrder(previous, edit);
        previous = edit;
    }
    list->addStretch();
}

// Hides the parts that only a sale product has. Their values are not cleared here, so switching
// the type back shows them again.
void AddProduct::showTypeParts()
{
    const bool isSale = m_controller->selectedType() == ProductType::sales;
    m_package->setVisible(isSale);
    m_bom->setVisible(isSale);
}

// Opens the dialog without blocking and returns it. It deletes itself on closing, so the pointer
// is good only while the dialog is open.
QDialog* AddProduct::specificationDialog()
{
    const std::shared_ptr<AddProductController> controller = m_controller;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    auto* field = new FormLineEdit(controller->specName, QStringLiteral("Specification Name"), body);
    column->addWidget(field);
    auto* cancel = GetViews::dialogButton(QStringLiteral("Cancel"), true);
    auto* add = GetViews::dialogButton(QStringLiteral("Add"), false);
    cancel->setAutoDefault(false);
    add->setAutoDefault(false);
    auto* dialog = new HkDialog(QStringLiteral("Add Specification"), body, {cancel, add}, 900, 400, window());
    dialog->setObjectName(QStringLiteral("AddSpecificationDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // 30 % of a wide window; a narrow one is filled from edge to edge, frame and scroll bar
    // taken off the body.
    const int windowWidth = window() ? window()->width() : 600;
    const QMargins frame = dialog->layout()->contentsMargins();
    const int chrome = frame.left() + frame.right() + dialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // A window of 1000 gives a body of 300, while one of exactly 600 is still narrow. qMax keeps
    // the width from going negative in a very small window.
    body->setFixedWidth(windowWidth > 600 ? windowWidth * 3 / 10 : qMax(0, windowWidth - chrome));
    // The new specification's value is the next field to fill.
    const auto submit = [this, controller, dialog] {
        // Taken before addSpec, so the search below does not depend on what addSpec leaves in the
        // field.
        const QString name = controller->specName.text();
        // A refused name leaves the dialog open with its text in place.
        if (!controller->addSpec())
            return;
        dialog->accept();
        QLineEdit* added = nullptr;
        // Finds the new row by the accessible name that rebuildSpecifications gives each field, so
        // that name has to stay equal to the specification's. If none matches, the focus is left
        // alone.
        for (QLineEdit* value : m_specs->findChildren<QLineEdit*>())
            if (value->accessibleName() == name)
                added = value; // the last one made: a name may be given twice
        if (added)
            focusWhenDialogCloses(added, false);
    };
    field->setOnSubmit(submit);
    connect(add, &QPushButton::clicked, dialog, submit);
    // The name and its error live in the controller and outlast the dialog; without clearing them
    // the next opening would start with the abandoned text.
    connect(cancel, &QPushButton::clicked, dialog, [controller, dialog] {
        controller->specName.text.set(QString());
        controller->specName.error.set(std::nullopt);
        dialog->reject();
    });
    dialog->open();
    field->lineEdit()->setFocus();
    return dialog;
}
