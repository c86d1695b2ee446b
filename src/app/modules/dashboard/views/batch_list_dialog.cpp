/*
 * Builds a dialog with one button for each batch and, where the stage allows it, leads from a
 * click to the batch update screen. The public constructor makes the body and the close button and
 * passes them to the private one, which hands them to HkDialog and then fills the body. The
 * batches and the tile are read only during construction; what a click needs is copied into its
 * handler.
 */
#include "batch_list_dialog.h"

#include "app/modules/dashboard/controllers/dashboard_controller.h"
#include "app/widgets/get_views.h"
#include "app/widgets/screens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* text(const QString& value, int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(value, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    // Lets the mouse through to the button beneath, so a click on the words counts as a click on
    // the entry.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

QString BatchListDialog::entryTitle(const DashboardBatchItemByStage& batch, const StageTile& tile)
{
    // With 3 pieces at the stage, the unit name "Box" and a multiplier of 12, batch "B7" reads "B7
    // (3 Box - 36 Units)". The product is computed in 64 bits.
    const int pieces = batch.countStage(tile.stage);
    return batch.batchNo + QStringLiteral(" (") + QString::number(pieces) + QLatin1Char(' ') + tile.unitName
        + QStringLiteral(" - ") + QString::number(qint64(pieces) * batch.pkgMultiplier) + QStringLiteral(" Units)");
}

BatchListDialog::BatchListDialog(const std::optional<product_info>& product, const StageTile& tile,
                                 const QList<DashboardBatchItemByStage>& batches, QWidget* parent)
    : BatchListDialog(product, tile, batches, parent, new QWidget, GetViews::dialogButton(QStringLiteral("Close"), true))
{
}

BatchListDialog::BatchListDialog(const std::optional<product_info>& product, const StageTile& tile,
                                 const QList<DashboardBatchItemByStage>& batches, QWidget* parent, QWidget* body,
                                 QPushButton* close)
    : HkDialog(QStringLiteral("Batch List for ") + (product ? product->name : QStringLiteral("Unknown")), body, {close},
               500, 600, parent)
{
    resize(500, 600);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* column = new QVBoxLayout(body);
    column->setSpacing(2);
    // Without a product the type falls back to purchase.
    const StageType type =
        product && product->type == enumIndex(ProductType::sales) ? StageType::sales : StageType::purchase;
    const bool movable = DashboardController::canMoveOnFrom(tile.stage);
    // A fixed locale keeps the month names English whatever the system's language.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (int i = 0; i < batches.size(); ++i) {
        const DashboardBatchItemByStage& batch = batches.at(i);
        auto* entry = new QPushButton(body);
        entry->setFlat(true);
        // A push button takes its size hint from its own text, which is empty here, and not from
        // the labels laid out inside it.
        entry->setMinimumHeight(52);
        entry->setStyleSheet(
            // An entry is a row of a list, not one of the theme's black buttons.
            QStringLiteral("QPushButton { background: white; color: black; text-align: left; border: none;"
                           " border-bottom: 1px solid #eeeeee; }"
                           "QPushButton:hover { background: #f5f5f5; }"
                           "QPushButton:focus { background: #e3f2fd; }"));
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(12, 4, 12, 4);
        row->addWidget(text(QString::number(i + 1) + QLatin1Char('.'), 14, entry));
        auto* lines = new QVBoxLayout();
        lines->setSpacing(0);
        lines->addWidget(text(entryTitle(batch, tile), 14, entry));
        lines->addWidget(text(english.toString(batch.date, QStringLiteral("dd-MMM-yyyy")), 11, entry));
        row->addLayout(lines, 1);
        // Where nothing can be moved on, the entry is still listed but a click on it does nothing.
        if (movable) {
            const QString batchNo = batch.batchNo;
            const Stages from = tile.stage;
            connect(entry, &QPushButton::clicked, this, [this, type, batchNo, from] {
                // The dialog closes before the next screen is pushed.
                accept();
                Screens::open(BatchUpdateRequest{type, batchNo, from}, nav::Placement::push);
            });
        }
        column->addWidget(entry);
        m_entries.append(entry);
    }
    // Takes up the spare height, so a short list stays at the top.
    column->addStretch();
}
