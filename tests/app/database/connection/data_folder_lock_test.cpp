#include "app/database/connection/data_folder_lock.h"
#include "fixtures/small_filesystem.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

TEST(DataFolderLock, ASecondHolderOfTheFolderIsRefusedUntilTheFirstLetsGo)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Tarn"));
    std::optional<DataFolderLock> first(std::in_place, folder);
    EXPECT_EQ(first->acquire(0ms), std::nullopt) << "the folder is made when missing";

    DataFolderLock second(folder);
    const std::optional<QString> refusal = second.acquire(100ms);
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->startsWith(QStringLiteral("Tarn is already running with the data folder ") + folder))
        << refusal->toStdString();

    // A restart: the old process lets go while the new one waits.
    std::thread ending([&] {
        std::this_thread::sleep_for(200ms);
        first.reset();
    });
    EXPECT_EQ(second.acquire(5s), std::nullopt);
    ending.join();
}

namespace {

// The id of a process that has ended.
qint64 goneProcessId()
{
    QProcess gone;
    gone.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
    EXPECT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    EXPECT_TRUE(gone.waitForFinished());
    return pid;
}

// The lock file a process of the program `sleep` writes; what a crashed instance leaves behind
// when that process has gone, however old.
void leaveLockOf(qint64 pid, const QString& folder)
{
    QFile left(QDir(folder).filePath(QStringLiteral("tarn.lock")));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(QByteArray(QByteArray::number(pid) + "\nsleep\n" + QSysInfo::machineHostName().toUtf8() + "\n"));
}

} // namespace

TEST(DataFolderLock, ALockLeftByAProcessThatHasGoneIsTakenOver)
{
    QTemporaryDir dir;
    leaveLockOf(goneProcessId(), dir.path());
    DataFolderLock lock(dir.path());
    EXPECT_EQ(lock.acquire(0ms), std::nullopt);
}

// On a folder that cannot be written a lock cannot be taken either way; the message tells a
// window still running from a lock that only a crash left.
TEST(DataFolderLock, OnAReadOnlyFolderOnlyALiveHolderIsReportedAsRunning)
{
    for (const bool holderAlive : {true, false}) {
        SCOPED_TRACE(holderAlive ? "live holder" : "holder gone");
        SmallFilesystem disk;
        if (!disk.available())
            GTEST_SKIP() << "no right to mount a filesystem here";
        QProcess running;
        if (holderAlive) {
            running.start(QStringLiteral("sleep"), {QStringLiteral("30")});
            ASSERT_TRUE(running.waitForStarted());
        }
        leaveLockOf(holderAlive ? running.processId() : goneProcessId(), disk.path());
        ASSERT_TRUE(disk.makeReadOnly());

        const std::optional<QString> refusal = DataFolderLock(disk.path()).acquire(0ms);
        ASSERT_TRUE(refusal);
        const QString expected = holderAlive ? QStringLiteral("Tarn is already running with the data folder ")
                                             : QStringLiteral("The data folder ");
        EXPECT_TRUE(refusal->startsWith(expected + disk.path())) << refusal->toStdString();
        if (!holderAlive) {
            EXPECT_TRUE(refusal->contains(QStringLiteral("cannot be written"))) << refusal->toStdString();
        }
        running.kill();
        running.waitForFinished();
    }
}
