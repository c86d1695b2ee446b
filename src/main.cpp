#include "app/database/connection/data_folder_lock.h"
#include "app/database/inventory_app_database.h"
#include "app/domain/app_routes.h"
#include "app/routes/screen_openers.h"
#include "app/widgets/app_theme.h"
#include "app/routes/app_window.h"
#include "platform/core/local_zone.h"
#include "app/domain/log_categories.h"

#include <QApplication>
#include <QDebug>
#include <QLocale>
#include <QMessageBox>

int main(int argc, char* argv[])
{
    LocalZone::readOnce();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarn"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AppTheme::apply(app);

    // Before anything can open the database: a second window on the same file would race this one.
    DataFolderLock folderLock;
    if (const std::optional<QString> refusal = folderLock.acquire()) {
        qCCritical(lcApp).noquote() << *refusal;
        QMessageBox::critical(nullptr, QStringLiteral("Tarn"), *refusal);
        return 1;
    }

    installScreenOpeners();
    int status = 0;
    {
        AppWindow window;
        window.start(AppRoutes::login);
        window.show();
        status = app.exec();
    }
    // Closed while the application and the cipher library are still whole: a database left to
    // the static destructors is torn down after the library's own shutdown.
    InventoryAppDatabase::resetInstance();
    return status;
}
