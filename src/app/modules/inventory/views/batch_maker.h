#pragma once

#include "app/modules/inventory/controllers/batch_maker_rows.h"
#include "app/widgets/hk_dialog.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class PickListDialog;
class QListWidget;
class QWidget;

// The dialog "Batch Specifications" for one product line: a row per schema with its value and a
// tick for whether the value is part of the batch number, the schema picker and the add-schema
// dialog. Made per opening.
class BatchMaker : public QObject {
    Q_OBJECT
public:
    // Completes when the dialog has closed: the rows "Okay" made, or none when it was closed
    // otherwise (the line then stays as it was).
    static QCoro::Task<std::optional<QList<batch_specification_info>>> getDialog(DocProduct line,
                                                                                 QWidget* parent = nullptr);

    BatchMakerRows& rows() { return m_rows; }
    HkDialog* dialog() const { return m_dialog; }
    // The schema picker "Select Batch Specification".
    PickListDialog* openSelectBatchSpec();
    // The close icon of a row.
    void deleteSchemaBtn(qsizetype index);

Q_SIGNALS:
    void pickerShown(PickListDialog* picker);

private:
    explicit BatchMaker(BatchMakerRows rows);
    // Shows the maker over `over` until it closes; its answer goes to `result`.
    static QCoro::Task<void> run(BatchMakerRows rows, QPointer<QWidget> over,
                                 std::optional<QList<batch_specification_info>>* result);
    void build(QWidget* parent);
    // Builds the rows view again from the rows.
    void getBatchSpecs();
    QCoro::Task<void> addSchema(QPointer<PickListDialog> picker);

    BatchMakerRows m_rows;
    QPointer<HkDialog> m_dialog;
    QListWidget* m_list = nullptr;
    QWidget* m_empty = nullptr;
    std::optional<QList<batch_specification_info>> m_result;
};
