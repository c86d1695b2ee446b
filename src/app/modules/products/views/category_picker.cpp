/*
 * Shows the chosen category in a read-only field and opens a searchable list to change it. A pick,
 * or a category newly created from within the list, goes to the controller, whose categoryText
 * then updates the field through a listener. The dialog's callbacks hold the controller by
 * shared_ptr and the widgets by QPointer, because creating a category is asynchronous and either
 * widget may be gone when it ends.
 */
#include "category_picker.h"

#include "app/modules/products/controllers/add_product_controller.h"
#include "app/modules/products/views/add_category_dialog.h"
#include "app/widgets/focus_next.h"
#include "app/connection/user_access.h"
#include "app/widgets/pick_list_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The categories of the editor's type that match the term, in the editor's order (by name).
QList<category_info> shownCategories(const AddProductController& controller, const QString& term)
{
    // Both tests have to pass; the category stores its type as a number, hence enumIndex.
    QList<category_info> out;
    for (const category_info& category : controller.categories.values()) {
        if (category.productType == enumIndex(controller.selectedType())
            && PickListDialog::matches(category.name, term))
            out.append(category);
    }
    return out;
}

} // namespace

CategoryPicker::CategoryPicker(std::shared_ptr<AddProductController> controller, QWidget* parent)
    : QWidget(parent), m_controller(std::move(controller)), m_field(new QLineEdit(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_field->setReadOnly(true);
    m_field->setPlaceholderText(QStringLiteral("Select Category"));
    m_field->setAccessibleName(QStringLiteral("Select Category"));
    m_field->setMinimumHeight(36);
    m_field->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    column->addWidget(m_field);
    setFocusProxy(m_field);
    m_field->installEventFilter(this);
    const auto show = [this] { m_field->setText(m_controller->categoryText()); };
    m_controller->categoryText.listen(this, show);
    show();
}

// Makes the read-only field act like a button: Enter, Space or a mouse release opens the list.
// These events are swallowed with true, so the line edit never handles them; other keys, Tab among
// them, go on as usual.
bool CategoryPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                openSelectCategoryDialog();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            openSelectCategoryDialog();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CategoryPicker::moveFocusOn()
{
    focusWhenDialogCloses(m_field, true);
}

PickListDialog* CategoryPicker::openSelectCategoryDialog()
{
    const std::shared_ptr<AddProductController> controller = m_controller;
    QPointer<CategoryPicker> self = this;
    const bool mayCreate = PermissionsManager::checkModuleAccess(AccessLevel::create, ModuleKey::product);
    // Holds the rows as last listed. The dialog reports a pick by index only, so each search must
    // refill this list in the same order as the entries it returns.
    auto shown = std::make_shared<QList<category_info>>();
    // The dialog is made below; its own callbacks reach it through this.
    auto dialog = std::make_shared<QPointer<PickListDialog>>();
    // Used for picked and newly created categories alike. The choice is stored even if this widget
    // has gone; only moving the focus needs it.
    const auto onSelected = [controller, self](const category_info& category, QDialog* from) {
        controller->onSelectCategory(category);
        if (self)
            self->moveFocusOn();
        from->accept();
    };
    // The listing callback may run while the dialog is still being constructed, as it does not use
    // the dialog pointer, which is set only afterwards.
    auto* created = new PickListDialog(
        QStringLiteral("Select Category"), QStringLiteral("Search Category"),
        [controller, shown](const QString& term) {
            *shown = shownCategories(*controller, term);
            QList<PickListEntry> entries;
            const auto& chosen = controller->selectedCategory();
            for (const category_info& category : std::as_const(*shown)) {
                const bool isChosen = chosen && chosen->id == category.id;
                // The mark is either true or absent, never false, so only the chosen category
                // carries one.
                entries.append(PickListEntry{category.name, {}, isChosen ? std::optional<bool>(true) : std::nullopt});
            }
            return entries;
        },
        [shown, onSelected, dialog](int index) { onSelected(shown->at(index), *dialog); },
        mayCreate ? QStringLiteral("New Category") : QString(),
        [controller, onSelected, dialog] {
            QPointer<PickListDialog> picker = *dialog;
            // The coroutine lambda captures nothing and takes all it needs as parameters. Captures
            // would sit in the temporary lambda object, which is gone once the coroutine first
            // suspends, while parameters are copied into its frame.
            [](std::shared_ptr<AddProductController> editor, QPointer<PickListDialog> list,
               std::function<void(const category_info&, QDialog*)> onPicked) -> QCoro::Task<void> {
                const std::optional<category_info> category =
                    co_await AddCategoryDialog::getDialog(editor->selectedType(), list);
                // A category of the other type is stored but neither listed nor chosen here.
                if (!category || category->productType != enumIndex(editor->selectedType()))
                    co_return;
                // Added to the editor's list first, so later searches find it too.
                editor->categories.append(*category);
                // If the list was closed in the meantime, there is nothing to accept, but the new
                // category is still chosen.
                if (list)
                    onPicked(*category, list);
                else
                    editor->onSelectCategory(*category);
            }(controller, picker, onSelected);
        },
        window());
    *dialog = created;
    created->setCreateOnEntryKey(true);
    created->setAttribute(Qt::WA_DeleteOnClose);
    // A pick moves the focus through onSelected, so leaving by Cancel needs its own connection to
    // do the same.
    connect(created->cancelButton(), &QPushButton::clicked, this, &CategoryPicker::moveFocusOn);
    created->open();
    created->search()->setFocus();
    Q_EMIT pickerShown(created);
    return created;
}
