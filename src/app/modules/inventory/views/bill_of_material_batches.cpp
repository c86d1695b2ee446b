/*
 * Asks for the material batches of a product's bill of material with a plain checklist per line.
 * Ticks are turned into an ordered list of batches and stored in a selection object, which the
 * handlers and the coroutine share. "Save" closes the dialog only once that selection accepts the
 * choices; the dialog's return code then decides whether its result is passed on.
 */
#include "bill_of_material_batches.h"

#include "app/utils/bill_of_material_selection.h"
#include "app/domain/extensions.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "app/domain/log_categories.h"
#include "platform/widgets/dialog_wait.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace BillOfMaterialBatches {

QCoro::Task<std::optional<QList<BillOfMaterialItemForUI>>> ask(QPointer<QWidget> over, product_info product,
                                                               QDateTime date, double pieces)
{
    std::shared_ptr<BillOfMaterialSelection> selection;
    // A failed load is logged and answered like a cancelled dialog, so the caller has one case to
    // handle and no exception of this kind to catch.
    try {
        selection =
            std::make_shared<BillOfMaterialSelection>(co_await BillOfMaterialSelection::load(product, date, pieces));
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "bill of material:" << error.what();
        co_return std::nullopt;
    }
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->addWidget(new QLabel(selection->productNameText()));
    for (qsizetype line = 0; line < selection->lines().size(); ++line) {
        const BillOfMaterialItemForUI& item = selection->lines().at(line);
        column->addWidget(new QLabel(item.name + QStringLiteral(": ") + selection->requiredQtyText(line)));
        auto* batches = new QListWidget();
        batches->setObjectName(QStringLiteral("bomBatches"));
        for (const BomBatchItem& batch : item.availableBatches) {
            auto* entry = new QListWidgetItem(batch.batchNo + QStringLiteral("  (")
                                                  + DoubleExtension::toShortestString(batch.qty) + QStringLiteral(")"),
                                              batches);
            entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
            // Set before the change handler is connected further down, so the initial state does
            // not count as the user's unticking.
            entry->setCheckState(Qt::Unchecked);
        }
        // Ticked batches are used in the order they were ticked.
        auto order = std::make_shared<QList<int>>();
        QObject::connect(batches, &QListWidget::itemChanged, batches,
                         [selection, line, batches, order](QListWidgetItem* changed) {
                             // The row doubles as the index into the line's available batches,
                             // because the entries were added in that order and the list is not
                             // sorted. Sorting or filtering it would break this.
                             const int row = batches->row(changed);
                             // Removing the row first keeps it from appearing twice, and puts a
                             // batch that is ticked again at the end. Ticking rows 2, 0 and 1
                             // gives 2, 0, 1; unticking 2 gives 0, 1; ticking it again gives 0, 1,
                             // 2.
                             order->removeAll(row);
                             if (changed->checkState() == Qt::Checked)
                                 order->append(row);
                             QList<BomBatchItem> chosen;
                             for (int r : std::as_const(*order))
                                 chosen.append(selection->lines().at(line).availableBatches.at(r));
                             // Passes on the whole list rather than the one change, so unticking
                             // the last batch stores an empty choice.
                             selection->setSelection(line, chosen);
                         });
        column->addWidget(batches);
    }
    QPushButton* cancel = GetViews::dialogButton(QStringLiteral("Cancel"), true);
    QPushButton* save = GetViews::dialogButton(QStringLiteral("Save"), false);
    // The asking widget may have gone during the load; the dialog then opens over the active
    // window instead of not at all.
    QPointer<HkDialog> dialog = new HkDialog(BillOfMaterialSelection::title, body, {cancel, save}, 700, 600,
                                             over ? over->window() : QApplication::activeWindow());
    // Added after the lines, so that the message stands below the last checklist. It stays empty
    // until a save is refused.
    auto* problem = new QLabel();
    problem->setObjectName(QStringLiteral("fieldError"));
    column->addWidget(problem);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [selection, d = dialog] {
        selection->cancel();
        d->reject();
    });
    QObject::connect(save, &QPushButton::clicked, dialog, [selection, problem, d = dialog] {
        // A message means the choices are not complete: it is shown and the dialog stays open. A
        // later successful save closes it without clearing the text.
        if (const std::optional<QString> message = selection->save()) {
            problem->setText(*message);
            return;
        }
        d->accept();
    });
    dialog->open();
    const int answer = co_await nav::dialogFinished(dialog);
    if (dialog)
        dialog->deleteLater();
    // Escape closes it like "Cancel".
    if (answer != QDialog::Accepted)
        co_return std::nullopt;
    co_return selection->result();
}

} // namespace BillOfMaterialBatches
