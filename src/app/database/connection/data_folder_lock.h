#pragma once

#include <QLockFile>
#include <QString>

#include <chrono>
#include <optional>

// Keeps a second copy of the application off the data folder this one uses: two processes
// writing one database file would race each other's transactions and sync. Taken at start-up,
// before the database is opened, and held until the process ends.
class DataFolderLock {
public:
    // Locks `folder` (by default the application-support folder, where database.db lies).
    explicit DataFolderLock(const QString& folder = defaultFolder());

    // Takes the lock, waiting up to `wait` for a process that is ending (a restart) to let go.
    // Returns the message to show when another running process keeps it, or when a lock left by
    // one that has ended cannot be removed.
    std::optional<QString> acquire(std::chrono::milliseconds wait = std::chrono::seconds(3));

    static QString defaultFolder();

private:
    bool holderIsRunning() const;

    QString m_folder;
    QLockFile m_lock;
};
