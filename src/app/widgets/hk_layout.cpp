/*
 * Places the bar, the body and the drawer by hand each time the size changes. arrange alone
 * switches between the fixed and the sliding drawer, and m_fixed holds the mode; openDrawer and
 * closeDrawer do nothing while the drawer is fixed. A drawer that slides out lies over a shade
 * covering the page, and a press on the shade closes it.
 */
#include "hk_layout.h"

#include "app/widgets/hk_app_bar.h"
#include "app/widgets/hk_navigation_drawer.h"

#include <QEvent>
#include <QToolButton>

HKLayout::HKLayout(QWidget* child, const QString& title, QWidget* parent)
    : QWidget(parent),
      m_child(child),
      m_bar(new HKAppBar(title, this)),
      m_drawer(new HKNavigationDrawer(this)),
      m_shade(new QWidget(this))
{
    if (m_child)
        m_child->setParent(this);
    m_shade->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 80);"));
    m_shade->hide();
    m_shade->installEventFilter(this);
    m_drawer->setFixedWidth(drawerWidth);
    m_drawer->hide();
    connect(m_bar->menuButton(), &QToolButton::clicked, this, &HKLayout::openDrawer);
    connect(m_drawer, &HKNavigationDrawer::entryChosen, this, &HKLayout::closeDrawer);
    arrange();
}

bool HKLayout::drawerIsOpen() const
{
    return m_fixed || m_drawer->isVisible();
}

void HKLayout::openDrawer()
{
    if (m_fixed)
        return;
    m_shade->setGeometry(rect());
    m_shade->show();
    // The shade is raised before the drawer, or it would cover the drawer and take its presses.
    m_shade->raise();
    m_drawer->setGeometry(0, 0, drawerWidth, height());
    m_drawer->show();
    m_drawer->raise();
}

void HKLayout::closeDrawer()
{
    if (m_fixed)
        return;
    m_drawer->hide();
    m_shade->hide();
}

void HKLayout::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

bool HKLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_shade && event->type() == QEvent::MouseButtonPress) {
        closeDrawer();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void HKLayout::arrange()
{
    const bool fixed = width() >= wideFrom;
    // Visibility changes only when the mode does, so resizing a narrow page keeps a slid-out
    // drawer open.
    if (fixed != m_fixed) {
        m_fixed = fixed;
        m_shade->hide();
        m_drawer->setVisible(fixed);
    }
    m_bar->menuButton()->setVisible(!m_fixed);
    // At 1300 wide the bar and body start at 304 and get 996; at 1299 they get the full width.
    const int left = m_fixed ? drawerWidth : 0;
    m_bar->setGeometry(left, 0, width() - left, HKAppBar::barHeight);
    if (m_child)
        m_child->setGeometry(left, HKAppBar::barHeight, width() - left, height() - HKAppBar::barHeight);
    if (m_fixed)
        m_drawer->setGeometry(0, 0, drawerWidth, height());
    else if (m_drawer->isVisible()) {
        m_drawer->setGeometry(0, 0, drawerWidth, height());
        m_shade->setGeometry(rect());
    }
}
