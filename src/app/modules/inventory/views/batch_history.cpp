/*
 * Opens a dialog that looks up a batch number and shows its product details with the stage
 * timelines of its pieces. A search does not draw anything itself: it stores its result in
 * `history`, whose listener rebuilds the content area, so the stored value and the screen change
 * together. The list of pieces is filled first, and the stage names are read afterwards by a
 * second task and handed to the list's model. The controller is a child of its dialog and ends
 * with it.
 */
#include "batch_history.h"
#include "piece_timelines.h"

#include "app/modules/inventory/controllers/batch_history_search.h"
#include "app/domain/inventory_stage_manager.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "app/widgets/sized_label.h"
#include "platform/state/bound_task.h"
#include "app/domain/log_categories.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QHash>
#include <QVBoxLayout>


namespace {

// Falls back to 1366 x 768 when no window of the application is active, so the size sums below
// have figures to work with.
QSize windowSize()
{
    QWidget* window = QApplication::activeWindow();
    return window ? window->size() : QSize(1366, 768);
}

// The company's names of `stages`, read in one task free of the dialog.
QCoro::Task<QHash<int, QString>> stageNames(QList<int> stages)
{
    const InventoryStages names;
    QHash<int, QString> named;
    // `stages` is taken by value, so the coroutine keeps its own copy while it is suspended
    // between reads.
    for (int stage : std::as_const(stages)) {
        const auto name = co_await names.getStageName(Stages(stage));
        named.insert(stage, name);
    }
    co_return named;
}

} // namespace

BatchHistory::BatchHistory(HkDialog* dialog) : QObject(dialog), m_dialog(dialog)
{
}

HkDialog* BatchHistory::dialog() const
{
    return m_dialog;
}

// Returns without waiting for the dialog to close. Closing deletes the dialog and this object with
// it, so the returned pointer must not be used after that.
BatchHistory* BatchHistory::getDialog(const QString& batchNumber)
{
    auto* body = new QWidget();
    auto* close = GetViews::dialogButton(QStringLiteral("Close"), true);
    auto* dialog = new HkDialog(QStringLiteral("Batch History"), body, {close}, 800, 600, QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("BatchHistory"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // In a QDialog, Enter can press an auto-default button; left on, Enter in the batch field
    // could also close the dialog.
    close->setAutoDefault(false);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    auto* self = new BatchHistory(dialog);
    self->build(body);
    dialog->resize(800, 600);
    dialog->open();
    self->m_field->setFocus();
    if (!batchNumber.isEmpty()) {
        // setText does not emit returnPressed, so the search has to be started by hand.
        self->m_field->setText(batchNumber);
        self->onSubmitted();
    }
    return self;
}

void BatchHistory::build(QWidget* body)
{
    auto* column = new QVBoxLayout(body);
    auto* searchRow = new QHBoxLayout();
    searchRow->addStretch();
    m_field = new QLineEdit(body);
    m_field->setObjectName(QStringLiteral("batchNumber"));
    m_field->setPlaceholderText(QStringLiteral("Enter Batch No."));
    m_field->setMaximumWidth(windowSize().width() > 600 ? 200 : 150);
    searchRow->addWidget(m_field);
    auto* search = GetViews::dialogButton(QStringLiteral("Search"), false);
    search->setAutoDefault(false);
    searchRow->addWidget(search);
    column->addLayout(searchRow);
    m_content = new QWidget(body);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_content, 1);
    m_pieces = new PieceTimelineModel(this);
    // Made once and kept across redraws; it joins the layout when a history is shown.
    m_piecesView = new PieceTimelineView(m_content);
    m_piecesView->setModel(m_pieces);
    m_piecesView->hide();

    connect(m_field, &QLineEdit::returnPressed, this, [this] { onSubmitted(); });
    connect(search, &QPushButton::clicked, this, [this] { onSubmitted(); });
    history.listen(this, [this] { showHistory(); });
    showHistory();
}

QCoro::Task<void> BatchHistory::onSubmitted()
{
    const QString typed = m_field->text();
    if (typed.isEmpty())
        co_return;
    const QString batchNumber = BatchHistorySearch::batchNumberOf(typed);
    // Named first: a lambda with a destructor inside a co_await expression is freed twice.
    auto apply = [this, batchNumber](BatchHistorySearch::Outcome outcome) {
        // An unreadable outcome leaves the history already on screen untouched.
        if (!outcome.readable)
            return;
        // Taken before the move, so the test below does not rest on a moved-from value. A batch
        // that is not found still clears the old history, then gets its message.
        const bool found = outcome.history.has_value();
        history.set(std::move(outcome.history));
        if (!found)
            GetViews::showSnackBar(BatchHistorySearch::noDataFor(batchNumber));
    };
    // A later search, or the dialog's closing, makes this one stale.
    QCoro::Task<void> searching = m_search.run(BatchHistorySearch::search(batchNumber), std::move(apply));
    co_await std::move(searching);
}

void BatchHistory::showHistory()
{
    // takeAt hands over the layout item but not its widget, so both are deleted here, except the
    // pieces view, which is reused. Spacers have no widget, and deleting null does nothing.
    while (QLayoutItem* item = m_contentLayout->takeAt(0)) {
        if (item->widget() != m_piecesView)
            delete item->widget();
        delete item;
    }
    const std::optional<InventoryWithListStatus>& shown = history();
    if (!shown) {
        m_pieces->show(QString(), {});
        m_piecesView->hide();
        // Puts the prompt 28% of the window height down: 215 pixels for a height of 768.
        m_contentLayout->addSpacing(int(windowSize().height() * 0.28));
        QLabel* prompt =
            sizedLabel(QStringLiteral("Please Enter the batch number for product history."), 0, false, m_content);
        prompt->setObjectName(QStringLiteral("prompt"));
        prompt->setAlignment(Qt::AlignCenter);
        m_contentLayout->addWidget(prompt);
        m_contentLayout->addStretch();
        return;
    }
    auto* card = new QFrame(m_content);
    card->setObjectName(QStringLiteral("historyCard"));
    card->setFrameShape(QFrame::StyledPanel);
    auto* lines = new QVBoxLayout(card);
    const QStringList texts{QStringLiteral("Product Name: ") + shown->product.name,
                            QStringLiteral("Product Code: ") + shown->product.code,
                            QStringLiteral("Product Description: ") + shown->product.description.value_or(QString()),
                            QStringLiteral("Batch Number: ") + shown->inventory.batchNo};
    for (const QString& line : texts)
        lines->addWidget(sizedLabel(line, 0, true, card));
    m_contentLayout->addWidget(card);
    // The pieces through one item view: a batch of tens of thousands opens as fast as one of three.
    m_pieces->show(shown->inventory.batchNo, shown->stageTimeline);
    m_piecesView->show();
    m_contentLayout->addWidget(m_piecesView, 1);
    nameStages(*shown);
}

// Collects each stage number once, from the first key of each entry, so entries keyed 0, 2, 0 ask
// for two names. Every entry needs at least one key. Numbers outside the Stages range are skipped,
// as they are cast to that enum later.
void BatchHistory::nameStages(const InventoryWithListStatus& shown)
{
    QList<int> stages;
    for (const QList<QMap<int, QDateTime>>& entries : shown.stageTimeline)
        for (const QMap<int, QDateTime>& entry : entries)
            if (const int stage = entry.firstKey();
                stage >= 0 && stage < enumCount<Stages>() && !stages.contains(stage))
                stages.append(stage);
    // A failed read is logged and the timelines stay on view.
    rx::runLogged(m_naming.run(stageNames(stages), [this](const QHash<int, QString>& names) { m_pieces->nameStages(names); }),
                  rx::LogError{lcInventory, "A stage name cannot be read:"});
}
