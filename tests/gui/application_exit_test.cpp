/*
 * Runs the application as a separate process and checks how it ends: with code 0 after a normal
 * quit, and with code 1 and a message when another instance already uses the data folder.
 * ApplicationProcess starts it in its constructor with an environment that points into a temporary
 * home, and databaseIn names the file whose presence shows that start-up got far enough. Exit
 * codes mean something only after finish has returned true.
 */
#include "app/database/connection/native.h"

#include <QProcess>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The application (its own main, closed by the probe once its database is open) on a data
// folder of its own, with no record server to reach.
class ApplicationProcess {
public:
    explicit ApplicationProcess(const QString& home, const QString& quitFile = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("TARN_DB_KEY"), QStringLiteral("Abcdef123456"));
        env.insert(QStringLiteral("TARN_SERVER_URL"), QStringLiteral("http://127.0.0.1:9"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Only the test that must choose the moment of quitting passes a file.
        if (!quitFile.isEmpty())
            env.insert(QStringLiteral("TARN_PROBE_QUIT_FILE"), quitFile);
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(TARN_QUIT_PROBE), {});
    }
    // Ends a process that is still running when a failed assertion leaves the test early.
    ~ApplicationProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Waits for the end; false when the process is still running after `ms`.
    bool finish(int ms = 60000) { return m_process.waitForFinished(ms); }
    bool exitedNormally() const { return m_process.exitStatus() == QProcess::NormalExit; }
    int exitCode() const { return m_process.exitCode(); }
    // Reading empties the buffer, so a second call returns only newer output; keep the result if
    // it is needed twice.
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    QProcess m_process;
};

// Must match the data folder set in the constructor above.
QString databaseIn(const QString& home)
{
    return home + QStringLiteral("/data/Tarn/database.db");
}

} // namespace

TEST(ApplicationExit, QuittingAfterTheDatabaseOpenedEndsWithCodeZero)
{
    QTemporaryDir home;
    ApplicationProcess app(home.path());
    ASSERT_TRUE(app.finish());
    const QString errors = app.errors();
    EXPECT_TRUE(app.exitedNormally()) << errors.toStdString();
    EXPECT_EQ(app.exitCode(), 0) << errors.toStdString();
    EXPECT_TRUE(QFile::exists(databaseIn(home.path())));
}

TEST(ApplicationExit, ASecondInstanceOnTheSameDataFolderIsToldSoAndLeavesTheFirstAlone)
{
    QTemporaryDir home;
    const QString quitFile = home.filePath(QStringLiteral("quit"));
    ApplicationProcess first(home.path(), quitFile);
    // The second instance may start only once the first has created its database.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(databaseIn(home.path())); }, 30000));

    ApplicationProcess second(home.path());
    ASSERT_TRUE(second.finish());
    const QString refusal = second.errors();
    EXPECT_EQ(second.exitCode(), 1) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("Tarn is already running with the data folder")))
        << refusal.toStdString();

    // Creating the file is enough; nothing is written to it.
    QFile(quitFile).open(QIODevice::WriteOnly);
    ASSERT_TRUE(first.finish());
    EXPECT_EQ(first.exitCode(), 0) << first.errors().toStdString();
}
