/*
 * Shows a searchable list and reports the row that was picked. Each change of the search text asks
 * the source for its entries again and rebuilds the list, so a row number refers to the source's
 * latest answer, and the caller must keep that answer to know what was picked. Picking and
 * creating only call back; closing the dialog is left to the caller. The event filter joins the
 * search, the list and the Cancel button into one path for the arrow keys.
 */
#include "pick_list_dialog.h"
#include "platform/widgets/item_choice.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int bodySide = 500;

QList<QWidget*> buttons(QPushButton* cancel, QPushButton* create)
{
    QList<QWidget*> out{cancel};
    if (create)
        out.append(create);
    return out;
}
} // namespace

// Delegates so that the body and the buttons exist before the base class is built and can still be
// kept as members. An empty create label gives no button, and the shortcuts for creating are then
// off too.
PickListDialog::PickListDialog(const QString& title, const QString& searchHint, Source source, Picked onPicked,
                               const QString& createLabel, std::function<void()> onCreate, QWidget* parent)
    : PickListDialog(title, searchHint, std::move(source), std::move(onPicked), std::move(onCreate), parent,
                     new QWidget, new QPushButton(QStringLiteral("Cancel")),
                     createLabel.isEmpty() ? nullptr : new QPushButton(createLabel))
{
}

PickListDialog::PickListDialog(const QString& title, const QString& searchHint, Source source, Picked onPicked,
                               std::function<void()> onCreate, QWidget* parent, QWidget* body, QPushButton* cancel,
                               QPushButton* create)
    : HkDialog(title, body, buttons(cancel, create), bodySide + 60, bodySide + 140, parent),
      m_source(std::move(source)),
      m_onPicked(std::move(onPicked)),
      m_onCreate(std::move(onCreate)),
      m_search(new QLineEdit(body)),
      m_list(new QListWidget(body)),
      m_cancel(cancel),
      m_create(create)
{
    body->setFixedSize(bodySide, bodySide);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    m_search->setPlaceholderText(searchHint);
    m_search->setAccessibleName(searchHint);
    column->addWidget(m_search);
    column->addWidget(m_list, 1);
    m_list->setAlternatingRowColors(false);
    m_list->setSpacing(1);
    // The filter sees keys before these two widgets use them; keyPressEvent alone would miss those
    // that they consume.
    m_search->installEventFilter(this);
    m_list->installEventFilter(this);
    // Enter belongs to the search and the entries, not to the buttons.
    for (QPushButton* button : {cancel, create}) {
        if (button)
            button->setAutoDefault(false);
    }
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (create)
        connect(create, &QPushButton::clicked, this, &PickListDialog::create);
    connect(m_search, &QLineEdit::textChanged, this, &PickListDialog::refresh);
    // Enter in the search picks the first match, whichever row is current; on an empty list pick
    // ignores it.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { pick(0); });
    nav::onItemChosen(m_list, [this](const QModelIndex& index) { pick(index.row()); });
    // The source is called here, inside the constructor, so whatever it reads must be ready before
    // the dialog is created.
    refresh();
    setFocusProxy(m_search);
    m_search->setFocus();
}

bool PickListDialog::matches(const QString& text, const QString& term)
{
    // An empty term matches every text, so a source that filters with this shows everything until
    // something is typed.
    return text.contains(term, Qt::CaseInsensitive);
}

void PickListDialog::refresh()
{
    // clear() loses the current row, so it is remembered by number, not by entry: after a new
    // search the same row can hold another entry. If row 3 was current and two entries are left,
    // no row is restored.
    const int current = m_list->currentRow();
    m_list->clear();
    for (const PickListEntry& entry : m_source(m_search->text())) {
        auto* item =
            new QListWidgetItem(entry.detail.isEmpty() ? entry.text : entry.text + QLatin1Char('\n') + entry.detail);
        // Picking is the caller's business: the box shows, the click does not toggle it.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // Three cases: no value shows no box at all, false an empty box, and true a ticked box
        // with bold text on a tinted row.
        if (entry.checked) {
            item->setCheckState(*entry.checked ? Qt::Checked : Qt::Unchecked);
            if (*entry.checked) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                item->setBackground(palette().alternateBase());
            }
        }
        m_list->addItem(item);
    }
    if (current >= 0 && current < m_list->count())
        m_list->setCurrentRow(current);
}

void PickListDialog::pick(int row)
{
    if (row < 0 || row >= m_list->count())
        return;
    m_onPicked(row);
}

void PickListDialog::create()
{
    if (m_onCreate)
        m_onCreate();
}

void PickListDialog::keyPressEvent(QKeyEvent* event)
{
    // Serves the shortcut when the focus is on neither the search nor the list, for example on a
    // button. The modifiers must be exactly Ctrl, so Ctrl+Shift+N goes on to the base class.
    if (m_create && event->key() == Qt::Key_N && event->modifiers() == Qt::ControlModifier) {
        create();
        return;
    }
    HkDialog::keyPressEvent(event);
}

bool PickListDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (m_create && key->key() == Qt::Key_N && key->modifiers() == Qt::ControlModifier) {
            create();
            return true;
        }
        // With no entries the key is left to the search field, so the focus does not move into an
        // empty list.
        if (watched == m_search && key->key() == Qt::Key_Down && m_list->count() > 0) {
            m_list->setFocus();
            m_list->setCurrentRow(0);
            return true;
        }
        if (watched == m_list) {
            // Row 0 and "no current row", which is -1, both lead back to the search.
            if (key->key() == Qt::Key_Up && m_list->currentRow() <= 0) {
                m_search->setFocus();
                return true;
            }
            // On an empty list -1 >= -1 holds, so Down still reaches Cancel and the focus is not
            // stuck.
            if (key->key() == Qt::Key_Down && m_list->currentRow() >= m_list->count() - 1) {
                m_cancel->setFocus();
                return true;
            }
            // A plain N creates only from the list, and only when enabled; in the search field it
            // is a letter to type.
            if (m_create && m_createOnEntryKey && key->key() == Qt::Key_N && key->modifiers() == Qt::NoModifier) {
                create();
                return true;
            }
        }
    }
    return HkDialog::eventFilter(watched, event);
}
