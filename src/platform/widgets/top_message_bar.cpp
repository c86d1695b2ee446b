/*
 * Slides a titled message down from above its parent's top edge and hides it when a single-shot
 * timer runs out. showMessage fills the labels, lets place() size and position the bar, and takes
 * that position as the end of the slide; dismiss stops both the timer and the slide.
 */
#include "top_message_bar.h"

#include <QVBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>

namespace nav {

namespace {
constexpr int margin = 12;
constexpr int slideMs = 1000;
} // namespace

TopMessageBar::TopMessageBar(QWidget* parent)
    : QFrame(parent),
      m_title(new QLabel(this)),
      m_label(new QLabel(this)),
      m_timer(new QTimer(this)),
      m_slide(new QPropertyAnimation(this, "pos", this))
{
    setObjectName(QStringLiteral("topMessageBar"));
    setStyleSheet(QStringLiteral("#topMessageBar { background: white; border: 1px solid #e0e0e0; border-radius: 4px; }"
                                 "#topMessageBar QLabel { color: black; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setObjectName(QStringLiteral("topMessageTitle"));
    m_title->hide();
    layout->addWidget(m_title);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TopMessageBar::dismiss);
    m_slide->setDuration(slideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    hide();
}

void TopMessageBar::showMessage(const QString& message, int durationMs, const QString& title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    m_label->setText(message);
    // Comes after the texts, on which the height depends, and before pos() is read: with a parent,
    // a message shown in the middle of a slide still ends at the proper place.
    place();
    const QPoint shown = pos();
    m_slide->stop();
    m_slide->setStartValue(QPoint(shown.x(), -height()));
    m_slide->setEndValue(shown);
    show();
    raise();
    m_slide->start();
    // Restarting gives a new message its full time, which includes the slide.
    m_timer->start(durationMs);
}

QString TopMessageBar::text() const
{
    return m_label->text();
}

QString TopMessageBar::title() const
{
    return m_title->text();
}

void TopMessageBar::dismiss()
{
    m_timer->stop();
    m_slide->stop();
    hide();
}

void TopMessageBar::place()
{
    if (!parentWidget())
        return;
    // A parent 500 wide gives 500 - 24 = 476; from 624 on the bar stays at 600.
    const int width = qMin(parentWidget()->width() - 2 * margin, 600);
    resize(width, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    move((parentWidget()->width() - width) / 2, margin);
}

} // namespace nav
