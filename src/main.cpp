#include "app/database/inventory_app_database.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

namespace {

// Opens the database at start so a key or file problem is shown at once.
QCoro::Task<void> openDatabase(QWidget* window)
{
    try {
        co_await InventoryAppDatabase::instance().run([](sql::Connection& c) { return c.userVersion(); });
    } catch (const std::exception& error) {
        QMessageBox::critical(window, QStringLiteral("Tarn"), QString::fromStdString(error.what()));
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarn"));

    QLabel window(QStringLiteral("Tarn"));
    window.setAlignment(Qt::AlignCenter);
    window.setMinimumSize(800, 600);
    window.show();
    QTimer::singleShot(0, &window, [&window] { openDatabase(&window); });
    return app.exec();
}
