/*
 * Asks which labels of a batch to print and starts the printing. printBarcode() creates the dialog
 * with a PrintLabel as its child, and build() ties the fields to `choice`, which decides whether
 * piece numbers are asked for. "Print" starts a coroutine that checks the input, looks up the
 * batch, checks the numbers against it and asks for confirmation. The dialog can close during the
 * lookup or the question, so the object is held weakly and checked again after each.
 */
#include "print_label.h"

#include "app/database/models/inventory_db.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/utils/label_manager.h"
#include "app/utils/print_number_check.h"
#include "app/utils/utils.h"
#include "app/widgets/get_views.h"
#include "app/widgets/label_print_services.h"
#include "platform/widgets/outside_click.h"

#include <QButtonGroup>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

int pieceCountOf(const InventoryWithProductAndStatus& batch)
{
    try {
        // The batch has as many pieces as its states map has stage indices. A map that can't be
        // read counts as 0 pieces, so that the exception does not escape into the print coroutine.
        return int(PieceArrays::stageIndicesFromJson(batch.status.statesMap).size());
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

PrintLabel::PrintLabel(QDialog* dialog) : QObject(dialog), m_dialog(dialog)
{
}

QDialog* PrintLabel::printBarcode(QWidget* parent, std::optional<QString> batchNumberIn)
{
    if (!parent)
        parent = GetViews::frontWindow();
    auto* dialog = new QDialog(parent);
    // Closing deletes the dialog and with it the PrintLabel, its child; nothing else has to free
    // either.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Print Label"));
    auto* printLabel = new PrintLabel(dialog);
    printLabel->build(batchNumberIn.value_or(QString()));
    // A click beside the dialog closes it like "Cancel".
    nav::openClosingOnClickOutside(dialog);
    return dialog;
}

void PrintLabel::build(const QString& batchNumber)
{
    QDialog* dialog = m_dialog;
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(QStringLiteral("Print Label"), dialog);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    auto* content = new QWidget(dialog);
    const QWidget* window = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    // Without a parent window 800 is assumed. The content then asks for 30 percent, here 240; a
    // window of 600 or less is used in full, so 500 gives 500.
    const int windowWidth = window ? window->width() : 800;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);

    m_batchNumber = new QLineEdit(batchNumber, content);
    m_batchNumber->setObjectName(QStringLiteral("batchNumber"));
    m_batchNumber->setPlaceholderText(QStringLiteral("Batch Number"));
    column->addWidget(new QLabel(QStringLiteral("Batch Number"), content));
    column->addWidget(m_batchNumber);

    auto* segments = new QHBoxLayout();
    segments->setSpacing(0);
    // The group is exclusive, so checking one segment unchecks the other. The ids are the Choice
    // values, which lets a clicked id go straight into `choice`.
    auto* group = new QButtonGroup(content);
    for (const auto& [id, text] : {std::pair{int(allBarcode), QStringLiteral("All Barcode")},
                                   std::pair{int(specificBarcode), QStringLiteral("Specific Barcode")}}) {
        auto* segment = new QPushButton(text, content);
        segment->setCheckable(true);
        // Buttons in a dialog are auto-default otherwise, and a focused segment would then take
        // Return away from "Print".
        segment->setAutoDefault(false);
        segment->setProperty("outlined", true);
        segment->setChecked(id == choice());
        group->addButton(segment, id);
        segments->addWidget(segment);
    }
    column->addLayout(segments);

    auto* piecesTitle = new QLabel(QStringLiteral("Number of Barcode"), content);
    m_pieceNumbers = new QLineEdit(content);
    m_pieceNumbers->setObjectName(QStringLiteral("pieceNumbers"));
    m_pieceNumbers->setPlaceholderText(QStringLiteral("1,3,5-8"));
    m_pieceNumbers->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Limits the characters only: "5-" or ",," can still be typed, and the numbers are judged when
    // "Print" is clicked.
    m_pieceNumbers->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,\\- ]*")), m_pieceNumbers));
    column->addWidget(piecesTitle);
    column->addWidget(m_pieceNumbers);
    // At least that share of the window, and wider when the two choices need it for their words.
    content->setMinimumWidth(windowWidth > 600 ? int(windowWidth * 0.3) : windowWidth);
    layout->addWidget(content);

    const auto showChoice = [this, group, piecesTitle] {
        for (QAbstractButton* segment : group->buttons()) {
            QFont font = segment->font();
            font.setBold(group->id(segment) == choice());
            segment->setFont(font);
        }
        piecesTitle->setVisible(choice() == specificBarcode);
        m_pieceNumbers->setVisible(choice() == specificBarcode);
    };
    // A click only sets `choice`; the bold font and the piece number field follow through the
    // listener.
    QObject::connect(group, &QButtonGroup::idClicked, this, [this](int id) { choice.set(id); });
    choice.listen(this, showChoice);
    // Gives the dialog its starting look: with "All Barcode" chosen, the piece number field is
    // hidden.
    showChoice();

    auto* cancel = GetViews::dialogButton(QStringLiteral("Cancel"), true);
    auto* print = GetViews::dialogButton(QStringLiteral("Print"), false);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(print);
    layout->addLayout(buttons);
    // Return in a field prints as the button does.
    print->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The texts are read at the click and passed by value, so the coroutine keeps its own copies
    // even if the fields go while it waits.
    QObject::connect(print, &QPushButton::clicked, this,
                     [this] { _onClickPrint(m_pieceNumbers->text(), m_batchNumber->text()); });
    m_batchNumber->setFocus();
}

QCoro::Task<void> PrintLabel::_onClickPrint(QString pieceNumbers, QString batchNumber)
{
    QPointer<PrintLabel> self(this);
    if (batchNumber.isEmpty()) {
        GetViews::showSnackBar(noBatchMessage);
        co_return;
    }
    // Read before the wait, so switching the segment during the lookup does not change a request
    // already under way.
    const bool specific = choice() == specificBarcode;
    if (specific && pieceNumbers.isEmpty()) {
        GetViews::showSnackBar(noPiecesMessage);
        co_return;
    }
    const auto batch = co_await InventoryDB::instance().getLatestInventoryByBatchNo(batchNumber);
    // The dialog may have been closed during the lookup, which deletes this object; no member may
    // be touched before this check.
    if (!self)
        co_return;
    if (!batch) {
        GetViews::showSnackBar(LabelManager::invalidBatchMessage);
        co_return;
    }
    // No value stands for the whole batch; a list holds the chosen piece numbers.
    std::optional<QList<int>> pieces;
    if (specific) {
        // Checked before the list is made, so that a range far beyond the batch is never expanded.
        if (!printNumbersWithinBatch(pieceNumbers, pieceCountOf(*batch))) {
            GetViews::showSnackBar(LabelManager::outOfIndexMessage);
            co_return;
        }
        // A parser failure is treated like an input without any number: both end in the same
        // message, and an empty list never reaches the printing.
        try {
            pieces = Utils::parsePrintNumberInput(pieceNumbers, pieceCountOf(*batch));
        } catch (const std::exception&) {
            pieces = QList<int>{};
        }
        if (pieces->isEmpty()) {
            GetViews::showSnackBar(invalidPiecesMessage);
            co_return;
        }
    }
    // The answer comes in a callback, so it carries copies of the batch number and the pieces. On
    // "no" the dialog stays as it was.
    GetViews::confirmationDialog(QStringLiteral("Labels"), QStringLiteral("Do you want to print this labels?"),
                                 [self, batchNumber, pieces](bool yes) {
                                     if (!yes || !self)
                                         return;
                                     // The completion callback does nothing; the dialog is
                                     // accepted as soon as this call returns.
                                     LabelManager(labelPrintServices()).printBatchSticker(batchNumber, pieces, [] {});
                                     if (self->m_dialog)
                                         self->m_dialog->accept();
                                 });
}
