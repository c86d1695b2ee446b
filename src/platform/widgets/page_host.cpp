#include "page_host.h"

#include "top_message_bar.h"

#include <QApplication>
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

void PageHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_message->isVisible())
        m_message->place();
}

} // namespace nav
