#include "data_folder_lock.h"

#include <QDir>
#include <QStandardPaths>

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
    if (m_lock.error() == QLockFile::LockFailedError) {
        return QStringLiteral(
                   "Tarn is already running with the data folder %1.\nClose the other window before starting it again.")
            .arg(QDir::toNativeSeparators(m_folder));
    }
    return QStringLiteral("The data folder %1 cannot be locked for this window.")
        .arg(QDir::toNativeSeparators(m_folder));
}
