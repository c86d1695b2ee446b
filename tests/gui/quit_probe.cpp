// Linked with the application's own main into tarn_quit_probe: once the database file has been
// opened, the probe closes every window as a user would, so a test sees how the process ends
// after a normal quit. A refusal box (a second instance) is closed the same way. With
// TARN_PROBE_QUIT_FILE set, the quit waits until that file exists.
#include "app/database/connection/native.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

namespace {

void closeWindowsOnceOpen()
{
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [] {
        const QString gate = qEnvironmentVariable("TARN_PROBE_QUIT_FILE");
        const bool started = QApplication::activeModalWidget() || QFile::exists(databaseFile());
        if (started && (gate.isEmpty() || QFile::exists(gate)))
            QApplication::closeAllWindows();
    });
    poll->start(50);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(closeWindowsOnceOpen)
