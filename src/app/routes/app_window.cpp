#include "app_window.h"

#include "app/domain/app_routes.h"
#include "app/routes/app_pages.h"
#include "app/utils/auth_manager.h"
#include "app/widgets/get_views.h"
#include "platform/widgets/focus_keys.h"

#include <QApplication>

AppWindow::AppWindow(QWidget* parent) : nav::PageHost(parent)
{
    setWindowTitle(QStringLiteral("Tarn"));
    setMinimumSize(minimumWindowWidth, minimumWindowHeight);
    resize(1280, 800);
    // A sign-out, wherever it starts (the app bar, an expired sign-in, the server refusing the
    // user), ends on the sign-in screen.
    connect(&AuthOutcomes::instance(), &AuthOutcomes::signedOut, this,
            [] { nav::Navigator::instance().offAllNamed(AppRoutes::login); });
}

void AppWindow::start(const QString& firstRoute)
{
    static nav::FocusKeys keys;
    qApp->installEventFilter(&keys);
    GetViews::install(this);
    nav::Navigator::instance().setRoutes(AppPages::routes());
    nav::Navigator::instance().offAllNamed(firstRoute);
}
