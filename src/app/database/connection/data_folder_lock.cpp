#include "data_folder_lock.h"

#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace {

// Whether a process of this machine with that id still runs.
bool isRunning(qint64 pid)
{
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
#endif
}

} // namespace

DataFolderLock::DataFolderLock(const QString& folder)
    : m_folder(folder), m_lock(QDir(folder).filePath(QStringLiteral("tarn.lock")))
{
    // Held for the whole life of the process, however long: only a lock whose process has
    // gone is stale.
    m_lock.setStaleLockTime(0);
}

QString DataFolderLock::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

std::optional<QString> DataFolderLock::acquire(std::chrono::milliseconds wait)
{
    QDir().mkpath(m_folder);
    if (m_lock.tryLock(wait))
        return std::nullopt;
    const QString folder = QDir::toNativeSeparators(m_folder);
    if (m_lock.error() == QLockFile::LockFailedError && holderIsRunning()) {
        return QStringLiteral(
                   "Tarn is already running with the data folder %1.\nClose the other window before starting it again.")
            .arg(folder);
    }
    if (m_lock.error() == QLockFile::LockFailedError) {
        // The lock was left by a window that has ended, and the folder refused its removal.
        return QStringLiteral("The data folder %1 cannot be written, so the lock a closed window left in it cannot be "
                              "removed.\nMake the folder writable before starting Tarn again.")
            .arg(folder);
    }
    return QStringLiteral("The data folder %1 cannot be locked for this window.").arg(folder);
}

bool DataFolderLock::holderIsRunning() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!m_lock.getLockInfo(&pid, &host, &application))
        return true; // an unreadable lock file: leave the folder to whoever wrote it
    // A holder on another machine (a shared folder) cannot be asked.
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return true;
    return isRunning(pid);
}
