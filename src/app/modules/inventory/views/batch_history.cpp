#include "batch_history.h"

#include "app/modules/inventory/controllers/batch_history_search.h"
#include "app/domain/date_time_text.h"
#include "app/domain/inventory_stage_manager.h"
#include "app/widgets/drawer_icons.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "platform/state/bound_task.h"
#include "app/domain/log_categories.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QHash>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor blueAccent(0x44, 0x8a, 0xff);

QLabel* text(const QString& value, int pointSize, bool bold, QWidget* parent)
{
    auto* label = new QLabel(value, parent);
    QFont font = label->font();
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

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
    for (int stage : std::as_const(stages))
        named.insert(stage, co_await names.getStageName(Stages(stage)));
    co_return named;
}

} // namespace

ArrowPainter::ArrowPainter(QWidget* parent) : QWidget(parent)
{
    setFixedSize(75, 75);
}

void ArrowPainter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF from(12.5, 37.5);
    const QPointF tip(62.5, 37.5);
    painter.setPen(QPen(blueAccent, 5));
    painter.drawLine(from, tip);
    // The head's other corners lie 10 back from the tip, 60 degrees above and below the line.
    const double angle = M_PI / 3;
    const QPointF upper(tip.x() - 10 * std::cos(angle), tip.y() - 10 * std::sin(angle));
    const QPointF lower(tip.x() - 10 * std::cos(angle), tip.y() + 10 * std::sin(angle));
    painter.setPen(Qt::NoPen);
    painter.setBrush(blueAccent);
    painter.drawPolygon(QPolygonF{tip, upper, lower});
}

BatchHistory::BatchHistory(HkDialog* dialog) : QObject(dialog), m_dialog(dialog)
{
}

HkDialog* BatchHistory::dialog() const
{
    return m_dialog;
}

BatchHistory* BatchHistory::getDialog(const QString& batchNumber)
{
    auto* body = new QWidget();
    auto* close = GetViews::dialogButton(QStringLiteral("Close"), true);
    auto* dialog = new HkDialog(QStringLiteral("Batch History"), body, {close}, 800, 600, QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("BatchHistory"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    close->setAutoDefault(false);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    auto* self = new BatchHistory(dialog);
    self->build(body);
    dialog->resize(800, 600);
    dialog->open();
    self->m_field->setFocus();
    if (!batchNumber.isEmpty()) {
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
        if (!outcome.readable)
            return;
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
    while (QLayoutItem* item = m_contentLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<InventoryWithListStatus>& shown = history();
    if (!shown) {
        m_contentLayout->addSpacing(int(windowSize().height() * 0.28));
        QLabel* prompt =
            text(QStringLiteral("Please Enter the batch number for product history."), 0, false, m_content);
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
        lines->addWidget(text(line, 0, true, card));
    m_contentLayout->addWidget(card);
    for (int piece = 0; piece < shown->stageTimeline.size(); ++piece)
        m_contentLayout->addWidget(timeLineItem(piece, shown->stageTimeline.at(piece), shown->inventory.batchNo));
    m_contentLayout->addStretch();
    nameStages();
}

QWidget* BatchHistory::timeLineItem(int index, const QList<QMap<int, QDateTime>>& entries, const QString& batchNo)
{
    auto* block = new QWidget(m_content);
    block->setObjectName(QStringLiteral("pieceTimeline"));
    auto* column = new QVBoxLayout(block);
    QLabel* code = text(batchNo + QLatin1Char('-') + QString::number(index + 1), 20, true, block);
    code->setObjectName(QStringLiteral("pieceCode"));
    column->addWidget(code);

    auto* scroll = new QScrollArea(block);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setMaximumWidth(int(windowSize().width() * 0.8));
    auto* row = new QWidget();
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < entries.size(); ++i) {
        const int stageIndex = entries.at(i).firstKey();
        const Stages stage = stageIndex >= 0 && stageIndex < enumCount<Stages>() ? Stages(stageIndex) : Stages::none;
        auto* entry = new QWidget(row);
        entry->setObjectName(QStringLiteral("stageEntry"));
        auto* entryColumn = new QVBoxLayout(entry);
        entryColumn->setSpacing(2);
        QLabel* disc = text(DrawerIcons::glyph(StageName::icon(stage)), 0, false, entry);
        disc->setObjectName(QStringLiteral("stageDisc"));
        QFont big = disc->font();
        big.setPixelSize(24);
        disc->setFont(big);
        disc->setFixedSize(40, 40);
        disc->setAlignment(Qt::AlignCenter);
        entryColumn->addWidget(disc, 0, Qt::AlignHCenter);
        QLabel* name = text(QStringLiteral("Loading..."), 0, true, entry);
        name->setObjectName(QStringLiteral("stageName"));
        name->setProperty("stage", stageIndex);
        name->setAlignment(Qt::AlignCenter);
        entryColumn->addWidget(name);
        QLabel* date =
            text(DateTimeText::twelveHour(entries.at(i).first(), QStringLiteral("dd-M-yyyy hh:mm")), 0, false, entry);
        date->setObjectName(QStringLiteral("stageDate"));
        date->setAlignment(Qt::AlignCenter);
        entryColumn->addWidget(date);
        rowLayout->addWidget(entry);
        if (i + 1 < entries.size())
            rowLayout->addWidget(new ArrowPainter(row));
    }
    rowLayout->addStretch();
    scroll->setWidget(row);
    scroll->setFixedHeight(row->sizeHint().height() + 16);
    // The piece's current stage is the last of its row: a row longer than the dialog opens
    // scrolled to its end.
    QScrollBar* across = scroll->horizontalScrollBar();
    QObject::connect(across, &QScrollBar::rangeChanged, scroll, [across](int, int end) { across->setValue(end); });
    column->addWidget(scroll);
    auto* divider = new QFrame(block);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    return block;
}

void BatchHistory::nameStages()
{
    QList<int> stages;
    for (QLabel* label : m_content->findChildren<QLabel*>(QStringLiteral("stageName"))) {
        const int stage = label->property("stage").toInt();
        if (stage >= 0 && stage < enumCount<Stages>() && !stages.contains(stage))
            stages.append(stage);
    }
    rx::runLogged(m_naming.run(stageNames(stages),
                               [this](const QHash<int, QString>& names) {
                                   for (QLabel* label : m_content->findChildren<QLabel*>(QStringLiteral("stageName")))
                                       if (const auto found = names.find(label->property("stage").toInt());
                                           found != names.end())
                                           label->setText(*found);
                               }),
                  rx::LogError{lcInventory, "A stage name cannot be read:"});
}
