/*
 * Shows the company name beside the navigation drawer. The view registers its own HomeController,
 * copies the name into a label whenever it changes, and starts the controller only once the page
 * is being shown.
 */
#include "home_view.h"

#include "app/modules/home/controllers/home_controller.h"
#include "app/widgets/hk_app_bar.h"
#include "app/widgets/hk_layout.h"
#include "app/widgets/hk_navigation_drawer.h"
#include "platform/state/registry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

HomeView::HomeView(QWidget* parent)
    : QWidget(parent),
      m_controller(rx::Registry::instance().put(std::make_shared<HomeController>())),
      m_name(new QLabel)
{
    setObjectName(QStringLiteral("Home"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("HomeView { background: #9e9e9e; }"));
    // A QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HKAppBar(QStringLiteral("Home"), this));
    auto* row = new QHBoxLayout();
    auto* drawer = new HKNavigationDrawer(this);
    drawer->setFixedWidth(HKLayout::drawerWidth);
    row->addWidget(drawer);
    QFont large = m_name->font();
    large.setPixelSize(32);
    large.setBold(true);
    m_name->setFont(large);
    m_name->setAlignment(Qt::AlignCenter);
    row->addWidget(m_name, 1);
    column->addLayout(row, 1);
    m_controller->companyName.listen(this, [this] { m_name->setText(m_controller->companyName()); });
    // The controller may already hold a name, which no later change would announce.
    m_name->setText(m_controller->companyName());
}

QString HomeView::companyName() const
{
    return m_name->text();
}

// The timer's copy of the shared pointer keeps the controller alive until ready() has been called,
// while the view as context cancels the call if the page is gone.
void HomeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // After the first frame.
    QTimer::singleShot(0, this, [controller = m_controller] { controller->ready(); });
}
