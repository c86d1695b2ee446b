#include "database.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>

namespace sql {

Database::Database(OpenOptions options) : m_options(std::move(options))
{
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
}

Database::~Database()
{
    m_worker.waitForDone();
    m_connection.reset();
}

QCoro::Task<void> Database::close()
{
    // Built outside the co_await: GCC 12 destroys a capturing lambda written inside it twice.
    QFuture<void> closed = handOver([this] { m_connection.reset(); });
    co_await closed;
}

// Shared writes handed over one right after another, run by one job on the worker.
struct Database::SharedGroup {
    std::vector<SharedWrite> writes;
    quint64 lastHandedOver = 0; // the hand-over count when its last write joined
};

void Database::join(SharedWrite write)
{
    const std::lock_guard lock(m_handing);
    // Only while nothing else was handed over after the group's last write: the group runs at
    // the place of its first write, so a later call must not find a write it followed done first.
    if (m_openGroup && m_openGroup->lastHandedOver == m_handedOver) {
        m_openGroup->writes.push_back(std::move(write));
        return;
    }
    auto group = std::make_shared<SharedGroup>();
    group->writes.push_back(std::move(write));
    m_openGroup = group;
    ++m_handedOver;
    group->lastHandedOver = m_handedOver;
    m_worker.start([this, group] { runShared(group); });
}

void Database::runShared(const std::shared_ptr<SharedGroup>& group)
{
    std::vector<SharedWrite> writes;
    {
        const std::lock_guard lock(m_handing);
        writes = std::move(group->writes);
        if (m_openGroup == group)
            m_openGroup.reset(); // closed: a write handed over from now on starts a group of its own
    }
    Connection* connection = nullptr;
    try {
        connection = &open();
    } catch (...) {
        for (SharedWrite& write : writes)
            write.settle(std::current_exception());
        return;
    }
    if (writes.size() > 1) {
        try {
            connection->transaction([&] {
                for (SharedWrite& write : writes)
                    write.write(*connection);
            });
            for (SharedWrite& write : writes)
                write.settle(nullptr);
            return;
        } catch (...) {
            // Rolled back whole; each below on its own, so only the one that fails fails.
        }
    }
    for (SharedWrite& write : writes) {
        try {
            connection->transaction([&] { write.write(*connection); });
            write.settle(nullptr);
        } catch (...) {
            write.settle(std::current_exception());
        }
    }
}

Connection& Database::open()
{
    if (m_connection)
        return *m_connection;

    const QString path = m_options.path();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The key is asked for before the file is touched, so a refused key leaves no file behind.
    const QString key = m_options.key ? m_options.key() : QString();

    // The engine takes an empty file for a new database; here one is what is left of a store
    // (cut short, or emptied by a failing disk), and making it anew would lose whatever it held.
    const QFileInfo existing(path);
    if (existing.exists() && existing.size() == 0)
        throw SqlError(QStringLiteral("The database %1 is empty: it was left as it is").arg(path), SQLITE_CORRUPT);
    const bool creating = !existing.exists();

    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message =
            handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(handle);
        throw SqlError(QStringLiteral("The database %1 cannot be opened: %2").arg(path, message), rc);
    }
    auto connection = std::make_unique<Connection>(handle);
    sqlite3_busy_timeout(handle, m_options.busyTimeoutMs);

    if (!key.isEmpty()) {
        // Given to the engine before any statement, and through its call rather than a PRAGMA,
        // so the key is never part of a statement's text that an error message could repeat.
        const QByteArray secret = key.toUtf8();
        const int keyed = sqlite3_key(handle, secret.constData(), int(secret.size()));
        if (keyed != SQLITE_OK)
            throw SqlError(
                QStringLiteral("The database key cannot be applied: %1").arg(QString::fromUtf8(sqlite3_errstr(keyed))),
                keyed);
    }
    try {
        connection->queryValue(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const SqlError& error) {
        // A file of whole pages that does not decrypt was written with another key; one cut
        // short in a page is damaged, whatever the key.
        if (error.engineCode() == SQLITE_NOTADB && QFileInfo(path).size() % 512 == 0)
            throw DatabaseKeyError(QStringLiteral("The database cannot be opened with this key"), SQLITE_NOTADB);
        if (error.engineCode() == SQLITE_NOTADB)
            throw SqlError(QStringLiteral("The database %1 is damaged: %2").arg(path, error.message()), SQLITE_CORRUPT);
        throw;
    }
    // The engine falls back to reading when the file cannot be written; a store that cannot
    // keep a save must say so before anything is entered, not at the first write.
    if (sqlite3_db_readonly(handle, "main") == 1)
        throw SqlError(QStringLiteral("The database %1 can only be read").arg(path), SQLITE_READONLY);

    // A changed page is written once, to the write-ahead log, rather than copied to the rollback
    // journal and then written to the file: every copy of a page is encrypted, so a write of many
    // rows costs a good part less, and its commit syncs one file rather than three. (Where the
    // file system cannot give the log its shared memory the engine keeps the rollback journal,
    // and so does a file another process holds open while it is asked to change.)
    try {
        connection->executeScript(QStringLiteral("PRAGMA journal_mode = WAL;"));
    } catch (const SqlError&) {
    }
    try {
        migrate(*connection);
    } catch (...) {
        // A file this call made and could not give its schema (a full disk) is removed, so the
        // next start does not find an empty store.
        connection.reset();
        if (creating && QFileInfo(path).size() == 0)
            QFile::remove(path);
        throw;
    }

    m_connection = std::move(connection);
    return *m_connection;
}

void Database::migrate(Connection& connection)
{
    connection.transaction([&] {
        const int version = connection.userVersion();
        if (version == 0) {
            if (m_options.onCreate)
                m_options.onCreate(connection);
        } else if (version < m_options.schemaVersion && m_options.onUpgrade) {
            m_options.onUpgrade(connection, version, m_options.schemaVersion);
        }
        if (m_options.beforeOpen)
            m_options.beforeOpen(connection);
        if (version < m_options.schemaVersion)
            connection.setUserVersion(m_options.schemaVersion);
    });
}

} // namespace sql
