#include "app_window.h"

#include "app/domain/app_routes.h"
#include "app/routes/app_pages.h"
#include "app/connection/auth_manager.h"
#include "app/widgets/get_views.h"
#include "platform/widgets/focus_keys.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

AppWindow::AppWindow(QWidget* parent) : nav::PageHost(parent)
{
    setWindowTitle(QStringLiteral("Tarn"));
    setMinimumSize(minimumWindowWidth, minimumWindowHeight);
    // A laptop's 768 pixels, less its panels, are fewer than the 800 the pages are laid out for.
    const QRect room = screen()->availableGeometry();
    resize(openingSize(room.size(), style()->pixelMetric(QStyle::PM_TitleBarHeight)));
    move(room.topLeft() + QPoint(qMax(0, (room.width() - width()) / 2), 0));
    // A sign-out, wherever it starts (the app bar, an expired sign-in, the server refusing the
    // user), ends on the sign-in screen.
    connect(&AuthOutcomes::instance(), &AuthOutcomes::signedOut, this,
            [] { nav::Navigator::instance().offAllNamed(AppRoutes::login); });
}

QSize AppWindow::openingSize(const QSize& available, int titleBarHeight)
{
    return QSize(1280, 800)
        .boundedTo(available - QSize(0, titleBarHeight))
        .expandedTo(QSize(minimumWindowWidth, minimumWindowHeight));
}

void AppWindow::start(const QString& firstRoute)
{
    static nav::FocusKeys keys;
    qApp->installEventFilter(&keys);
    GetViews::install(this);
    nav::Navigator::instance().setRoutes(AppPages::routes());
    nav::Navigator::instance().offAllNamed(firstRoute);
}
