#include "page_host.h"

#include "top_message_bar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace nav {

PageHost::PageHost(QWidget* parent)
    : QWidget(parent), m_pages(new QStackedWidget(this)), m_message(new TopMessageBar(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [] { Navigator::instance().back(); });
    // A modal dialog takes its own Escape before the window's shortcut hears it.
    qApp->installEventFilter(this);
    Navigator::instance().setPresenter(this);
}

PageHost::~PageHost()
{
    Navigator::instance().setPresenter(nullptr);
}

void PageHost::showPage(QObject* page)
{
    auto* widget = qobject_cast<QWidget*>(page);
    if (!widget)
        return;
    if (m_pages->indexOf(widget) < 0)
        m_pages->addWidget(widget);
    m_pages->setCurrentWidget(widget);
}

QWidget* PageHost::currentPage() const
{
    return m_pages->currentWidget();
}

bool PageHost::closeOverlay()
{
    // A pop-up message goes first, then a pop-up dialog, then the topmost modal dialog.
    if (m_message->isVisible()) {
        m_message->dismiss();
        return true;
    }
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return true;
    }
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window()) {
        modal->close();
        return true;
    }
    return false;
}

void PageHost::showTopMessage(const QString& message, int durationMs, const QString& title)
{
    m_message->showMessage(message, durationMs, title);
}

bool PageHost::eventFilter(QObject* watched, QEvent* event)
{
    // With a dialog open over the window, Escape still closes the pop-up message first, and only
    // the next Escape reaches the dialog.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    QWidget* modal = QApplication::activeModalWidget();
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || !m_message->isVisible() || !modal
        || modal == window())
        return QWidget::eventFilter(watched, event);
    // The override only keeps any shortcut from taking the key; the press itself dismisses.
    event->accept();
    if (event->type() == QEvent::KeyPress)
        m_message->dismiss();
    return true;
}

void PageHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_message->isVisible())
        m_message->place();
}

} // namespace nav
