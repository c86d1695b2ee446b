/*
 * Asks which material batches to use for a product's bill of material, in a table with one batch
 * picker per line. The loaded selection is the shared state: pickers write their choices into it,
 * the two buttons cancel or save it, and the coroutine reads the result from it after the dialog
 * has closed. The asking widget is tested before and after the load, since it supplies the window
 * the dialog opens over.
 */
#include "batch_selection_dialog.h"

#include "app/modules/inventory/views/bom_batch_select.h"
#include "app/utils/bill_of_material_selection.h"
#include "app/widgets/get_views.h"
#include "platform/widgets/dialog_wait.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

QCoro::Task<std::optional<QList<BillOfMaterialItemForUI>>>
showBatchSelectionDialog(product_info product, QDateTime date, double pieces, QPointer<QWidget> asking)
{
    if (!asking)
        co_return std::nullopt;
    const QDateTime at = date;
    QCoro::Task<BillOfMaterialSelection> loading = BillOfMaterialSelection::load(std::move(product), date, pieces);
    BillOfMaterialSelection loaded = co_await std::move(loading);
    // Tested a second time because the widget may have been destroyed while the load was
    // suspended, and its window is needed next.
    if (!asking)
        co_return std::nullopt;
    // Shared between the pickers' callbacks, the button handlers and this coroutine, so it
    // outlives the dialog and can still be asked for the result at the end.
    auto selection = std::make_shared<BillOfMaterialSelection>(std::move(loaded));
    QWidget* top = asking->window();
    QPointer<QDialog> dialog = new QDialog(top);
    dialog->setObjectName(QStringLiteral("BillOfMaterialDialog"));
    dialog->setWindowTitle(BillOfMaterialSelection::title);
    dialog->setModal(true);
    dialog->setMaximumSize(800, 600);
    dialog->resize(760, 480);
    auto* column = new QVBoxLayout(dialog);
    auto* heading = new QLabel(BillOfMaterialSelection::title, dialog);
    QFont large = heading->font();
    large.setPixelSize(20);
    heading->setFont(large);
    column->addWidget(heading);
    auto* card = new QFrame(dialog);
    card->setObjectName(QStringLiteral("Card"));
    card->setFrameShape(QFrame::StyledPanel);
    auto* facts = new QVBoxLayout(card);
    for (const QString& text :
         {selection->productNameText(), selection->productCodeText(), selection->packageQtyText()})
        facts->addWidget(new QLabel(text, card));
    column->addWidget(card);
    auto* table = new QTableWidget(int(selection->lines().size()), 3, dialog);
    table->setHorizontalHeaderLabels(BillOfMaterialSelection::columns);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < selection->lines().size(); ++row) {
        const BillOfMaterialItemForUI& line = selection->lines().at(row);
        table->setItem(row, 0, new QTableWidgetItem(line.name));
        table->setItem(row, 1, new QTableWidgetItem(selection->requiredQtyText(row)));
        // The picker gets the line's batches and earlier choice, and reports a change with the
        // full list of chosen batches, which replaces what the selection held for this row. The
        // row number is captured by value and stays right because the table is neither sorted nor
        // changed after this loop.
        auto* cell = new BomBatchSelect(
            line.availableBatches,
            [selection, row](const QList<BomBatchItem>& chosen) { selection->setSelection(row, chosen); },
            line.selectedBatches, at, selection->requiredInDefaultUnit(row), table);
        table->setCellWidget(row, 2, cell);
        table->setRowHeight(row, 48);
    }
    column->addWidget(table, 1);
    auto* cancel = GetViews::dialogButton(QStringLiteral("Cancel"), true);
    auto* save = GetViews::dialogButton(QStringLiteral("Save"), false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    buttons->addStretch();
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [selection, dialog] {
        // The selection is told before the dialog closes, because the result is read from it and
        // not from the dialog's return code.
        selection->cancel();
        dialog->reject();
    });
    QObject::connect(save, &QPushButton::clicked, dialog, [selection, dialog] {
        // A returned text means that the selection can't be saved yet: it is shown and the dialog
        // stays open with the choices kept. No text means success.
        if (const std::optional<QString> missing = selection->save()) {
            GetViews::showSnackBar(*missing);
            return;
        }
        dialog->accept();
    });
    dialog->open();
    // A product without a bill of material gives a table with no rows, and then there is no picker
    // to focus.
    if (table->rowCount() > 0)
        table->cellWidget(0, 2)->setFocus();
    co_await nav::dialogFinished(dialog);
    if (dialog)
        dialog->deleteLater();
    co_return selection->result();
}
