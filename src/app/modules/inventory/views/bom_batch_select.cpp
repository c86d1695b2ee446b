/*
 * A button that shows the chosen batches as chips and opens a searchable dialog to change them.
 * The choice object holds the state and the rules; the button and the dialog only draw it. A tap
 * in the dialog toggles a batch there, after which the list, the figures and the chips are drawn
 * again and the owner is told. Changes therefore take effect at once, and "Done" merely closes the
 * dialog.
 */
#include "bom_batch_select.h"

#include "app/widgets/hk_dialog.h"
#include "platform/widgets/item_choice.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Arrow Down leaves the search for the first batch; Up from the first batch goes back to it.
class SearchArrows : public QObject {
public:
    // Made a child of the search field, so it is deleted together with it and needs no other
    // owner.
    SearchArrows(QLineEdit* search, QListWidget* list) : QObject(search), m_search(search), m_list(list) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // With no batches listed the key is left alone and the focus stays in the search.
        if (watched == m_search && key == Qt::Key_Down && m_list->count() > 0) {
            m_list->setFocus();
            m_list->setCurrentRow(0);
            // Reports the key as handled; otherwise the widget would act on it as well.
            return true;
        }
        // A current row of -1, when none is current, counts as the top too, so the user can get
        // back to the search from there.
        if (watched == m_list && key == Qt::Key_Up && m_list->currentRow() <= 0) {
            m_search->setFocus();
            return true;
        }
        return false;
    }

private:
    QLineEdit* m_search;
    QListWidget* m_list;
};

} // namespace

// The chip row is built in the body because it belongs to a strip widget that the scroll area has
// to hold first. The chips are drawn last, once both exist.
BomBatchSelect::BomBatchSelect(QList<BomBatchItem> available, OnChange onChange, QList<BomBatchItem> chosen,
                               QDateTime documentDate, double required, QWidget* parent)
    : QPushButton(parent),
      m_choice(std::move(available), std::move(chosen), std::move(documentDate), required),
      m_onChange(std::move(onChange)),
      m_chipArea(new QScrollArea(this)),
      m_chipRow(nullptr)
{
    setObjectName(QStringLiteral("BomBatchSelect"));
    setMaximumWidth(200);
    setMinimumHeight(36);
    setAutoDefault(false);
    // The chips lie on the button and scroll sideways inside it; a press on them is the button's.
    auto* inside = new QHBoxLayout(this);
    inside->setContentsMargins(4, 3, 4, 3);
    m_chipArea->setFrameShape(QFrame::NoFrame);
    // Keeps the keyboard focus on the button itself instead of stopping at the scroll area inside
    // it.
    m_chipArea->setFocusPolicy(Qt::NoFocus);
    m_chipArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_chipArea->setWidgetResizable(true);
    m_chipArea->viewport()->setAutoFillBackground(false);
    auto* strip = new QWidget(m_chipArea);
    strip->setObjectName(QStringLiteral("ChipStrip"));
    strip->setAutoFillBackground(false);
    m_chipRow = new QHBoxLayout(strip);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(4);
    m_chipArea->setWidget(strip);
    inside->addWidget(m_chipArea);
    connect(this, &QPushButton::clicked, this, [this] { openSelectBatchDialog(); });
    showChosen();
}

// Draws the chips and the button's texts from the current choice. It is run at construction and
// after each accepted toggle.
void BomBatchSelect::showChosen()
{
    // The trailing stretch is taken out here too; it has no widget, and deleting null does
    // nothing. The chips are deleted at once and not later, because the chip texts are read by
    // searching the strip's children, where old chips would still be found.
    while (QLayoutItem* item = m_chipRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QStringList numbers;
    for (const BomBatchItem& batch : m_choice.chosen()) {
        numbers << batch.batchNo;
        auto* chip = new QLabel(batch.batchNo, m_chipArea->widget());
        chip->setObjectName(QStringLiteral("Chip"));
        m_chipRow->addWidget(chip, 0, Qt::AlignVCenter);
    }
    m_chipRow->addStretch();
    m_chipArea->setVisible(!numbers.isEmpty());
    // The button's own text would show through behind the chips, so it is emptied while there are
    // some. The tooltip and the accessible name then carry the batch numbers.
    setText(numbers.isEmpty() ? QStringLiteral("Select Batch") : QString());
    setToolTip(numbers.join(QStringLiteral(", ")));
    setAccessibleName(numbers.isEmpty() ? QStringLiteral("Select Batch") : numbers.join(QStringLiteral(", ")));
}

QStringList BomBatchSelect::chipTexts() const
{
    QStringList texts;
    for (const QLabel* chip : m_chipArea->widget()->findChildren<QLabel*>(QStringLiteral("Chip")))
        texts << chip->text();
    return texts;
}

// Builds the dialog and returns while it is still open, without waiting for an answer. The caller
// must not keep the pointer past closing, as the dialog deletes itself then.
QDialog* BomBatchSelect::openSelectBatchDialog()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(10, 10, 10, 10);
    // "Done" and the figures' card side by side take more than they ask for before the theme
    // gives them their padding: the body asks for room for both from the start.
    body->setMinimumWidth(440);
    auto* search = new QLineEdit(body);
    search->setPlaceholderText(QStringLiteral("Search Batch"));
    search->setAccessibleName(QStringLiteral("Search Batch"));
    search->setClearButtonEnabled(true);
    column->addWidget(search);
    auto* list = new QListWidget(body);
    list->setObjectName(QStringLiteral("BatchList"));
    column->addWidget(list, 1);

    auto* done = new QPushButton(QStringLiteral("Done"), body);
    done->setAutoDefault(false);
    auto* card = new QFrame(body);
    card->setObjectName(QStringLiteral("Card"));
    card->setFrameShape(QFrame::StyledPanel);
    auto* figures = new QVBoxLayout(card);
    auto* requirement = new QLabel(card);
    requirement->setObjectName(QStringLiteral("Requirement"));
    auto* selected = new QLabel(card);
    selected->setObjectName(QStringLiteral("Selected"));
    auto* remaining = new QLabel(card);
    remaining->setObjectName(QStringLiteral("Remaining"));
    figures->addWidget(requirement);
    figures->addWidget(selected);
    figures->addWidget(remaining);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(done);
    bottom->addWidget(card, 1);
    column->addLayout(bottom);

    auto* dialog = new HkDialog(QStringLiteral("Select Batch"), body, {}, 500, 600, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog hangs on the window and not on this button, so it can outlive the button; a tap
    // tests this before it touches the choice.
    QPointer<BomBatchSelect> self = this;
    // The batches as listed now, in list order. The filling step replaces them and a tap uses them
    // to turn a row into a batch, so the two must share one list.
    auto shown = std::make_shared<QList<BomBatchItem>>();
    const auto showFigures = [this, requirement, selected, remaining] {
        requirement->setText(m_choice.requirementText());
        selected->setText(m_choice.selectedText());
        remaining->setText(BomBatchChoice::getRemainingText(m_choice.required(), m_choice.selectedQuantity()));
        // A style sheet that depends on a property is not applied again when the property changes,
        // so the label is unpolished and polished afterwards.
        remaining->setProperty("met", BomBatchChoice::isMet(m_choice.required(), m_choice.selectedQuantity()));
        remaining->style()->unpolish(remaining);
        remaining->style()->polish(remaining);
    };
    // Clearing the list loses the current row, so its number is remembered and set again if the
    // new list is long enough. With row 3 current, a refill to five entries keeps row 3, while a
    // search that leaves two entries leaves none current. It is the position that is kept, not the
    // batch.
    const auto fill = [this, list, search, shown] {
        const int current = list->currentRow();
        list->clear();
        *shown = m_choice.shown(search->text());
        for (const BomBatchItem& batch : std::as_const(*shown)) {
            auto* item =
                new QListWidgetItem(batch.batchNo + QLatin1Char('\n') + BomBatchChoice::detailText(batch), list);
            item->setCheckState(m_choice.isChosen(batch) ? Qt::Checked : Qt::Unchecked);
            if (m_choice.isSelectable(batch)) {
                // The flag for user checking is left out on purpose of these flags, so a click
                // can't flip the tick by itself: ticks change only when the choice has accepted a
                // toggle and the list is filled again.
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            } else {
                // Without flags the entry is disabled: it stays readable in the list but can't be
                // picked.
                item->setFlags(Qt::NoItemFlags);
                item->setBackground(list->palette().alternateBase());
            }
        }
        if (current >= 0 && current < list->count())
            list->setCurrentRow(current);
    };
    const auto tap = [this, self, shown, fill, showFigures](const QModelIndex& index) {
        // A row outside the list or a toggle the choice refuses ends here, so nothing is redrawn
        // and the owner hears of real changes only.
        const int row = index.row();
        if (!self || row < 0 || row >= shown->size() || !m_choice.toggle(shown->at(row)))
            return;
        fill();
        showFigures();
        showChosen();
        if (m_onChange)
            m_onChange(m_choice.chosen());
    };
    auto* arrows = new SearchArrows(search, list);
    search->installEventFilter(arrows);
    list->installEventFilter(arrows);
    // The search text filters the list alone; the figures and the chips depend on the choice and
    // need no update here.
    connect(search, &QLineEdit::textChanged, list, fill);
    nav::onItemChosen(list, tap);
    connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    fill();
    showFigures();
    dialog->open();
    search->setFocus();
    // Sent after the dialog is open and filled, so a listener finds it ready for use.
    Q_EMIT dialogShown(dialog);
    return dialog;
}
