#include "app/database/connection/database_key.h"
#include "app/database/connection/native.h"
#include "app/database/inventory_app_database.h"
#include "fixtures/await.h"
#include "fixtures/temp_app_folder.h"

#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

int openDatabase()
{
    return await(InventoryAppDatabase::instance().run([](sql::Connection& c) { return c.userVersion(); }));
}

QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

TEST(DatabaseKey, FirstStartMakesAKeyReadableByTheUserAloneAndKeepsIt)
{
    TempAppFolder folder;
    EXPECT_EQ(openDatabase(), 5);
    const QString path = DatabaseKey::configFile();
    ASSERT_TRUE(QFile::exists(path));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const QString first = DatabaseKey::resolve();
    EXPECT_TRUE(DatabaseKey::isValid(first)) << first.toStdString();

    InventoryAppDatabase::resetInstance();
    EXPECT_EQ(openDatabase(), 5) << "the stored key opens the file again";
    EXPECT_EQ(DatabaseKey::resolve(), first);
}

TEST(DatabaseKey, MalformedKeysAreRefusedBeforeTheFileIsTouched)
{
    for (const char* bad : {"short", "Abc123def4567", "Abc123def45!", "Abc12\"; --x", ""}) {
        TempAppFolder folder;
        qputenv("TARN_DB_KEY", bad);
        try {
            openDatabase();
            ADD_FAILURE() << "accepted key " << bad;
        } catch (const sql::SqlError& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("must be 12 letters and digits"))) << error.message().toStdString();
        }
        EXPECT_FALSE(QFile::exists(databaseFile())) << bad;
    }
}

TEST(DatabaseKey, AWrongKeyIsReportedAndTheFileIsLeftAlone)
{
    TempAppFolder folder;
    qputenv("TARN_DB_KEY", "Right1Key234");
    openDatabase();
    InventoryAppDatabase::resetInstance();
    const QByteArray before = fileDigest(databaseFile());

    qputenv("TARN_DB_KEY", "Wrong1Key234");
    try {
        openDatabase();
        FAIL() << "a wrong key must not open the file";
    } catch (const sql::DatabaseKeyError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The database cannot be opened with this key"));
    }
    InventoryAppDatabase::resetInstance();
    EXPECT_EQ(fileDigest(databaseFile()), before);

    qputenv("TARN_DB_KEY", "Right1Key234");
    EXPECT_EQ(openDatabase(), 5);
}
