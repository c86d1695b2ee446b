#include "app/database/connection/data_folder_lock.h"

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

TEST(DataFolderLock, ALockLeftByAProcessThatHasGoneIsTakenOver)
{
    QTemporaryDir dir;
    QProcess gone;
    gone.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());

    // What a crashed instance leaves behind, however old.
    QFile left(QDir(dir.path()).filePath(QStringLiteral("tarn.lock")));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(QByteArray(QByteArray::number(pid) + "\nsleep\n" + QSysInfo::machineHostName().toUtf8() + "\n"));
    left.close();

    DataFolderLock lock(dir.path());
    EXPECT_EQ(lock.acquire(0ms), std::nullopt);
}
