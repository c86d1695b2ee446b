/*
 * Builds the schema dialog and gives back what was entered as the result of a coroutine. ask makes
 * an editor, awaits its getDialog and then disposes of it. getDialog builds the widgets, fills
 * them from an edited schema, opens the dialog and waits for it to finish. Saving runs
 * _saveFieldNames, which puts a checked schema into m_result and accepts the dialog; an empty
 * m_result after closing means that nothing was saved.
 */
#include "add_batch_specification_schema.h"

#include "app/modules/settings/views/segment_toggle.h"
#include "app/widgets/form_line_edit.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "platform/widgets/dialog_wait.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

AddBatchSpecificationSchema::AddBatchSpecificationSchema()
    : fieldName([](const QString& text) -> std::optional<QString> {
          // A name made of spaces counts as empty. The text is trimmed for this test alone.
          if (text.trimmed().isEmpty())
              return BatchSpecsForm::nameRequired;
          return std::nullopt;
      })
{
}

QCoro::Task<std::optional<BatchSpecsPrefWithProductType>>
AddBatchSpecificationSchema::ask(std::optional<BatchSpecsPref> edited, ProductType shownType, bool shoudEdit,
                                 QString whyNot)
{
    auto* editor = new AddBatchSpecificationSchema();
    const std::optional<BatchSpecsPrefWithProductType> described =
        co_await editor->getDialog(std::move(edited), shownType, shoudEdit, std::move(whyNot));
    // Deleted through the event loop, not at once: the wait can end inside a call from the
    // editor's own button handler, which must still return.
    editor->deleteLater();
    co_return described;
}

QCoro::Task<std::optional<BatchSpecsPrefWithProductType>>
AddBatchSpecificationSchema::getDialog(std::optional<BatchSpecsPref> edited, ProductType shownType, bool shoudEdit,
                                       QString whyNot)
{
    // The editor may be destroyed while the dialog is open, so this is tested after the wait
    // before members are read.
    QPointer<AddBatchSpecificationSchema> self = this;
    m_shoudEdit = shoudEdit;
    m_whyNot = std::move(whyNot);
    productType.set(shownType);
    auto* body = new QWidget();
    body->setMaximumSize(500, 500);
    auto* column = new QVBoxLayout(body);
    const bool wide = SegmentToggle::onWideWindow();
    auto* products = new SegmentToggle(QStringLiteral("Sales"), QStringLiteral("Purchase"), false, body, 12);
    products->setMinimumWidth(250);
    products->setFixedHeight(wide ? 30 : 45);
    products->setSelected(shownType == ProductType::sales ? 0 : 1);
    products->setOnSelect(
        [this](int index) { productType.set(index == 0 ? ProductType::sales : ProductType::purchase); });
    auto* types = new SegmentToggle(QStringLiteral("Text"), QStringLiteral("Options"), false, body, 10);
    types->setMinimumWidth(250);
    types->setFixedHeight(wide ? 30 : 45);
    // The segments count from 0 and the types from 1: Text is 1, Options is 2.
    types->setOnSelect([this](int index) { type.set(index + 1); });
    column->addWidget(products, 0, Qt::AlignHCenter);
    column->addWidget(types, 0, Qt::AlignHCenter);
    auto* name = new FormLineEdit(fieldName, QStringLiteral("Field Name"), body);
    name->setOnSubmit([this] { _saveFieldNames(); });
    column->addWidget(name);

    m_optionsCard = new QWidget(body);
    auto* optionsLayout = new QVBoxLayout(m_optionsCard);
    auto* addOptions = new QPushButton(QStringLiteral("+ Add Options"), m_optionsCard);
    addOptions->setProperty("outlined", true);
    addOptions->setAutoDefault(false);
    optionsLayout->addWidget(addOptions);
    auto* scroll = new QScrollArea(m_optionsCard);
    scroll->setWidgetResizable(true);
    auto* optionsList = new QWidget();
    m_optionsColumn = new QVBoxLayout(optionsList);
    // The stretch stays last and keeps the option fields at the top; addOption relies on it being
    // there.
    m_optionsColumn->addStretch();
    scroll->setWidget(optionsList);
    optionsLayout->addWidget(scroll, 1);
    column->addWidget(m_optionsCard, 1);

    // Filling comes before the locking below, which can disable only option fields that already
    // exist. The id is kept so that the saved schema still names the edited one.
    if (edited) {
        m_editedId = edited->id;
        fieldName.text.set(edited->name);
        type.set(edited->type);
        for (const QString& option : edited->options)
            addOption(option);
    }
    types->setSelected(type() == 2 ? 1 : 0);
    const auto showType = [this] { m_optionsCard->setVisible(type() == 2); };
    type.listen(m_optionsCard, showType);
    showType();

    auto* cancel = GetViews::dialogButton(QStringLiteral("Cancel"), true);
    auto* save = GetViews::dialogButton(QStringLiteral("Save"), false);
    // The add and save buttons stay enabled, so that a click on them can say why the schema is
    // locked.
    if (!shoudEdit) {
        products->setEnabled(false);
        types->setEnabled(false);
        name->setEnabled(false);
        for (QLineEdit* option : m_options)
            option->setEnabled(false);
    }
    connect(addOptions, &QPushButton::clicked, this, [this] {
        if (!m_shoudEdit) {
            GetViews::showSnackBar(m_whyNot);
            return;
        }
        addOption();
    });
    connect(save, &QPushButton::clicked, this, [this] { _saveFieldNames(); });
    QWidget* parent = GetViews::frontWindow();
    m_dialog = new HkDialog(QStringLiteral("Add Batch Specifications"), body, {cancel, save}, 500, 600, parent);
    // The dialog deletes itself on closing, which is why it is held through a QPointer.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_result.reset();
        m_dialog->reject();
    });
    m_dialog->open();
    // Comes after the filling, because addOption moves the focus to the field it adds.
    name->lineEdit()->setFocus();
    QPointer<HkDialog> shown = m_dialog;
    co_await nav::dialogFinished(shown);
    if (!self || !m_result)
        co_return std::nullopt;
    // Takes the product type as it stands when the dialog closes, which the user may have switched
    // since opening.
    co_return BatchSpecsPrefWithProductType{*m_result, productType()};
}

void AddBatchSpecificationSchema::addOption(const QString& text)
{
    auto* option = new QLineEdit(text);
    option->setPlaceholderText(QStringLiteral("Option %1").arg(m_options.size() + 1));
    option->setAccessibleName(option->placeholderText());
    // Inserts just before the stretch: with two options there the layout counts three items, so
    // the third goes in at index 2.
    m_optionsColumn->insertWidget(m_optionsColumn->count() - 1, option);
    m_options.append(option);
    option->setFocus();
}

void AddBatchSpecificationSchema::_saveFieldNames()
{
    // Needed because the save button can still be clicked in a locked dialog.
    if (!m_shoudEdit) {
        GetViews::showSnackBar(m_whyNot);
        return;
    }
    if (!fieldName.validate())
        return;
    QStringList texts;
    for (QLineEdit* option : m_options)
        texts.append(option->text());
    auto collected = BatchSpecsForm::collect(fieldName.text(), type(), texts, m_editedId);
    // The result is either a message or a schema. A message leaves the dialog open with its input.
    if (const auto* refused = std::get_if<QString>(&collected)) {
        GetViews::showSnackBar(*refused);
        return;
    }
    // Must be set before accept, which ends the wait in getDialog, where m_result is read.
    m_result = std::get<BatchSpecsPref>(collected);
    fieldName.text.set(QString());
    type.set(1);
    if (m_dialog)
        m_dialog->accept();
}
