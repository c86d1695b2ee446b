#pragma once

#include "app/domain/batch_specs_pref.h"
#include "platform/state/form_field.h"
#include "platform/state/observable.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

class HkDialog;
class QLineEdit;
class QVBoxLayout;
class SegmentToggle;

// The dialog "Add Batch Specifications": adds or edits one schema and writes nothing itself.
// A schema already in use opens with everything disabled.
class AddBatchSpecificationSchema : public QObject {
    Q_OBJECT
public:
    rx::FormField fieldName;
    rx::Rx<int> type{1};
    rx::Rx<ProductType> productType{ProductType::sales};

    AddBatchSpecificationSchema();

    // The dialog over a fresh editor, which goes once the dialog has closed; answers as
    // getDialog does.
    static QCoro::Task<std::optional<BatchSpecsPrefWithProductType>>
    ask(std::optional<BatchSpecsPref> edited, ProductType shownType, bool shoudEdit = true,
        QString whyNot = BatchSpecsForm::inUse);

    // Completes when the dialog closes: the schema, or none when cancelled or closed. Without
    // `shoudEdit` everything is disabled and "Add Options" and "Save" only say `whyNot`.
    QCoro::Task<std::optional<BatchSpecsPrefWithProductType>>
    getDialog(std::optional<BatchSpecsPref> edited, ProductType shownType, bool shoudEdit = true,
              QString whyNot = BatchSpecsForm::inUse);
    void addOption(const QString& text = {});
    void _saveFieldNames();

    HkDialog* dialog() const { return m_dialog; }
    QList<QLineEdit*> optionFields() const { return m_options; }

private:
    QPointer<HkDialog> m_dialog;
    QWidget* m_optionsCard = nullptr;
    QVBoxLayout* m_optionsColumn = nullptr;
    QList<QLineEdit*> m_options;
    std::optional<BatchSpecsPref> m_result;
    QString m_editedId;
    bool m_shoudEdit = true;
    QString m_whyNot;
};
