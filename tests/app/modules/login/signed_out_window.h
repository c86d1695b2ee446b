#pragma once

#include "app/connection/pocketbase_service.h"
#include "app/database/models/preference_db.h"
#include "app/modules/login/views/login_view.h"
#include "app/domain/app_routes.h"
#include "app/routes/app_window.h"
#include "app/routes/screen_openers.h"
#include "app/widgets/form_line_edit.h"
#include "fixtures/await.h"
#include "fixtures/screenshot.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/screen_driver.h"
#include "fixtures/temp_app_folder.h"
#include "platform/navigation/navigator.h"
#include "platform/state/registry.h"
#include "platform/widgets/top_message_bar.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>

// The window opened on "/login" at 1366 by 768 against a real server of its own, with nobody
// signed in; the screens are driven by keyboard.
class SignedOutWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("TARN_DB_KEY", "Abcdef123456");
        qputenv("TARN_SERVER_URL", server.baseUrl().toString().toUtf8());
        PocketBaseService::resetInstance();
        // As the application starts: the screens one module opens for another are installed.
        installScreenOpeners();
        window.resize(1366, 768);
        window.start(AppRoutes::login);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override
    {
        for (QWidget* open : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QDialog*>(open); d && d->isVisible())
                d->reject();
        }
        nav::Navigator::instance().clear();
        rx::Registry::instance().reset();
        PocketBaseService::resetInstance();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static LoginView* view() { return qobject_cast<LoginView*>(nav::Navigator::instance().currentPage()); }
    // The sign-in form once the restore has answered.
    static LoginView* form()
    {
        EXPECT_TRUE(QTest::qWaitFor([] { return view() && view()->formShown(); }, 30000));
        // Lets the new form be laid out and shown before keys reach it.
        QCoreApplication::processEvents();
        return view();
    }
    // Types both fields afresh and presses Enter in each.
    static void signIn(const QString& identity, const QString& password)
    {
        LoginView* page = form();
        page->userNameField()->lineEdit()->clear();
        page->passwordField()->lineEdit()->clear();
        QLineEdit* name = page->userNameField()->lineEdit();
        // A closed dialog leaves no window active on the offscreen platform.
        page->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(page->window()));
        name->setFocus();
        QTest::keyClicks(name, identity);
        QTest::keyClick(name, Qt::Key_Return);
        QLineEdit* secret = page->passwordField()->lineEdit();
        EXPECT_TRUE(secret->hasFocus()) << "Enter moves to the password";
        QTest::keyClicks(secret, password);
        QTest::keyClick(secret, Qt::Key_Return);
    }
    // Every file of the folder with a digest of its bytes: what a refused step must leave as it was.
    static QMap<QString, QByteArray> folderContents(const QString& path)
    {
        QMap<QString, QByteArray> contents;
        for (const QFileInfo& entry : QDir(path).entryInfoList(QDir::Files | QDir::Hidden)) {
            QFile file(entry.filePath());
            file.open(QIODevice::ReadOnly);
            contents.insert(entry.fileName(), QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
        }
        return contents;
    }
    QString topMessage() const { return window.topMessage()->isVisible() ? window.topMessage()->text() : QString(); }
    bool waitForMessage(const QString& text) const
    {
        return QTest::qWaitFor([&] { return topMessage() == text; }, 15000);
    }

    TempAppFolder folder;
    PocketBaseServer server;
    AppWindow window;
};
