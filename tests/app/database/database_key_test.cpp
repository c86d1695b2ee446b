/*
 * Opens the encrypted database with keys of different sorts and checks which are taken, which are
 * refused, and what is left on disk afterwards. A test supplies a key through the TARN_DB_KEY
 * variable or the configuration file, or lets the first start make one, then opens the store
 * through openDatabase and looks at the error text and the files. The database is one shared
 * instance, so a test that opens the same file again calls resetInstance first.
 */
#include "app/database/connection/database_key.h"
#include "app/database/connection/native.h"
#include "app/database/inventory_app_database.h"
#include "fixtures/await.h"
#include "fixtures/temp_app_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The query serves only to make the instance open its file. A key error surfaces here as an
// exception out of await, which is what the tests catch.
int openDatabase()
{
    return await(InventoryAppDatabase::instance().run([](sql::Connection& c) { return c.userVersion(); }));
}

// Covers the whole content, so two equal digests mean that no byte of the file changed between
// them.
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
    EXPECT_EQ(openDatabase(), 7);
    const QString path = DatabaseKey::configFile();
    ASSERT_TRUE(QFile::exists(path));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: 0600 is read and
    // write for the owner, nothing for group and others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const QString first = DatabaseKey::resolve();
    EXPECT_TRUE(DatabaseKey::isValid(first)) << first.toStdString();

    // Without a new instance the second query would run on the connection already open and prove
    // nothing about the stored key.
    InventoryAppDatabase::resetInstance();
    EXPECT_EQ(openDatabase(), 7) << "the stored key opens the file again";
    EXPECT_EQ(DatabaseKey::resolve(), first);
}

TEST(DatabaseKey, MalformedKeysAreRefusedBeforeTheFileIsTouched)
{
    // Each entry breaks the rule in its own way: "Abc123def4567" has 13 characters, "Abc123def45!"
    // has 12 but ends in a sign, and the one with a quote would end a quoted SQL string early.
    for (const char* bad : {"short", "Abc123def4567", "Abc123def45!", "Abc12\"; --x", ""}) {
        TempAppFolder folder;
        qputenv("TARN_DB_KEY", bad);
        try {
            openDatabase();
            ADD_FAILURE() << "accepted key " << bad;
        } catch (const sql::SqlError& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("must be 12 letters and digits")))
                << error.message().toStdString();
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

    // This key is well formed too, 12 letters and digits, so the refusal has to come from the file
    // and not from the format check.
    qputenv("TARN_DB_KEY", "Wrong1Key234");
    try {
        openDatabase();
        FAIL() << "a wrong key must not open the file";
    } catch (const sql::DatabaseKeyError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The database cannot be opened with this key"));
    }
    // The instance is dropped before each of the two digests, so both are taken at the same stage.
    InventoryAppDatabase::resetInstance();
    EXPECT_EQ(fileDigest(databaseFile()), before);

    // The right key still opening the file shows that the failed attempt did not change its key.
    qputenv("TARN_DB_KEY", "Right1Key234");
    EXPECT_EQ(openDatabase(), 7);
}

TEST(DatabaseKey, AnExistingFileWithoutAUsableKeyIsAnErrorAndIsNeverRewritten)
{
    struct Case {
        const char* name;
        QByteArray content; // written to the configuration file
        const char* message;
        bool folderInstead = false; // a folder stands at the file's place, which cannot be read
    };
    // The name and the equals sign must match exactly: "db_key = Right1Key234" counts as no key
    // line at all, while "db_key=Right1" is found and then fails for having 6 characters.
    const Case cases[] = {
        {"spaces around =", "db_key = Right1Key234\n", "has no line db_key="},
        {"upper-case name", "DB_KEY=Right1Key234\n", "has no line db_key="},
        {"empty file", "", "has no line db_key="},
        {"only a comment", "# the key\n", "has no line db_key="},
        {"empty value", "db_key=\n", "must be 12 letters and digits"},
        {"short value", "db_key=Right1\n", "must be 12 letters and digits"},
        {"unreadable", QByteArray(), "cannot be read", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempAppFolder folder;
        const QString path = DatabaseKey::configFile();
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (c.folderInstead) {
            // A folder at this path makes reading fail for every user, whereas removed permissions
            // would not stop root.
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        try {
            openDatabase();
            ADD_FAILURE() << "opened with a key the file does not hold";
        } catch (const sql::DatabaseKeyError& error) {
            EXPECT_TRUE(error.message().contains(path)) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(c.message))) << error.message().toStdString();
        }
        EXPECT_FALSE(QFile::exists(databaseFile())) << "the key is checked before the file is made";
        if (c.folderInstead) {
            EXPECT_TRUE(QFileInfo(path).isDir());
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.content) << "the file is left as it was";
        }
    }
}

// The rows are encrypted with the key in this file, so making a new key whenever the file cannot
// be parsed would shut the user out of them.
TEST(DatabaseKey, AKeyFileMadeUnreadableKeepsTheKeyThatOpensTheStore)
{
    TempAppFolder folder;
    openDatabase();
    await(InventoryAppDatabase::instance().run([](sql::Connection& c) {
        c.execute(QStringLiteral("CREATE TABLE kept (n INTEGER)"));
        c.execute(QStringLiteral("INSERT INTO kept VALUES (7)"));
    }));
    InventoryAppDatabase::resetInstance();
    const QString path = DatabaseKey::configFile();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    file.close();

    // Edited by hand into a form the reader does not take.
    const QByteArray edited = QByteArray(original).replace("db_key=", "db_key = ");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(edited);
    file.close();
    EXPECT_THROW(openDatabase(), sql::DatabaseKeyError);
    // The next query must start from a fresh instance, which reads the mended file, not from the
    // one that failed.
    InventoryAppDatabase::resetInstance();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), edited);
    file.close();

    // Mended, it opens the store with every row.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(original);
    file.close();
    EXPECT_EQ(await(InventoryAppDatabase::instance().run([](sql::Connection& c) {
                  return c.queryValue(QStringLiteral("SELECT n FROM kept"));
              })).toInt(),
              7);
}
