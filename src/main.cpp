#include "app/modules/clients/clients_openers.h"
#include "app/routes/app_routes.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/app_window.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarn"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AppTheme::apply(app);

    ClientsOpeners::installOpeners();
    AppWindow window;
    window.start(AppRoutes::login);
    window.show();
    return app.exec();
}
