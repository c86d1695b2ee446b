/*
 * Drives the company details dialog in update mode, the way a signed-in user would, and compares
 * three results: the toast, the company record on the server and the copy cached in PreferenceDB.
 * Each test signs in, puts the record into the device's store and then opens the dialog, which
 * fills its form from that copy. The save finishes asynchronously, so the toast is polled, and it
 * also tells success from refusal. Toast, registry and service are shared by the whole process, so
 * they are reset between tests.
 */
#include "app/connection/pocketbase_service.h"
#include "app/database/models/preference_db.h"
#include "app/modules/settings/views/company_details.h"
#include "app/widgets/app_bar_controller.h"
#include "fixtures/await.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/eventually.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/screen_driver.h"
#include "fixtures/server_accounts.h"
#include "fixtures/user_input.h"
#include "platform/state/registry.h"

#include <QApplication>
#include <QImage>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The exact success toast. A test that expects a save waits for this text, and one that expects a
// refusal waits for some toast and requires it to differ.
const QString updated = QStringLiteral("Company updated successfully");

// Gives each test its own server, company, two users, store and main window. Members are destroyed
// in reverse order, so the window and the store go before the server they were used with.
class CompanyUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("TARN_DB_KEY", "Abcdef123456");
        window.resize(1366, 768);
        window.show();
        QApplication::setActiveWindow(&window);
        // The id the server assigns is kept because the users, the cached copy and every later
        // read of the record depend on it. "Pune" and "Acme" also serve as markers by which the
        // tests find the filled fields.
        companyId = server
                        .admin("POST", QStringLiteral("/api/collections/company_info/records"),
                               {{QStringLiteral("company_name"), QStringLiteral("Acme")},
                                {QStringLiteral("address_1"), QStringLiteral("Plot 4")},
                                {QStringLiteral("address_2"), QStringLiteral("MIDC")},
                                {QStringLiteral("city"), QStringLiteral("Pune")},
                                {QStringLiteral("state"), QStringLiteral("MH")},
                                {QStringLiteral("country"), QStringLiteral("India")},
                                {QStringLiteral("pincode"), QStringLiteral("411001")},
                                {QStringLiteral("contact_no"), QStringLiteral("9999999999")},
                                {QStringLiteral("type"), 0}})
                        .value(QStringLiteral("id"))
                        .toString();
        // The two accounts differ only in the last argument. The tests rely on the server
        // accepting a company change from owner1 and refusing it from worker1.
        ServerAccounts::createUser(server, QStringLiteral("owner1"), companyId, 0);
        ServerAccounts::createUser(server, QStringLiteral("worker1"), companyId);
    }
    void TearDown() override
    {
        // Dialogs a failed test left open are closed first and their pending events run, so that
        // this work still finds the registry and the service in place before both are reset below.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top))
                dialog->close();
        QCoreApplication::processEvents();
        // The toast outlives a test. Left set, it would satisfy the next test's wait before that
        // test had done anything.
        AppBarController::shared()->toastMsg.set(std::nullopt);
        rx::Registry::instance().reset();
        PocketBaseService::resetInstance();
    }

    // What sign-in leaves on the device: the company's record as the server gave it.
    void cacheCompany()
    {
        // Read with the admin account, so the cached text is the full record whoever is signed in.
        // Call this before opening the dialog, since the form is filled from it.
        const QJsonObject record =
            server.admin("GET", QStringLiteral("/api/collections/company_info/records/") + companyId);
        await(PreferenceDB::instance().putString(
            Preferences::companyData, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact))));
    }

    // Opens the dialog in update mode, types a new city and presses "Update" (after `before`).
    QDialog* changeCity(const QString& city, const std::function<void()>& before = {})
    {
        // Returns null when the dialog does not appear, so callers must check the result before
        // using it.
        CompanyDetails::open(true);
        QDialog* dialog = ScreenDriver::waitForDialog(QStringLiteral("Company Updation"));
        if (!dialog)
            return nullptr;
        // The city field is recognised by the text it holds, so the form must already show the
        // cached "Pune". With an empty new city, the field's accessible name is accepted as well.
        for (auto* edit : dialog->findChildren<QLineEdit*>())
            if (edit->text() == QStringLiteral("Pune")
                || (city.isEmpty() && edit->accessibleName() == QStringLiteral("City"))) {
                edit->clear();
                QTest::keyClicks(edit, city);
            }
        // Runs between the typing and the press, so a test can change what the save will meet
        // after the form was filled.
        if (before)
            before();
        ScreenDriver::button(dialog, QStringLiteral("Update"))->click();
        return dialog;
    }

    // Asks the server afresh on each call and through the admin account, so neither the cache nor
    // the signed-in user's rights affect the answer. A field that is absent or not text gives an
    // empty string.
    QString serverField(const QString& field)
    {
        return server.admin("GET", QStringLiteral("/api/collections/company_info/records/") + companyId)
            .value(field)
            .toString();
    }
    QString serverCity() { return serverField(QStringLiteral("city")); }

    PocketBaseServer server;
    QString companyId;
    EncryptedStore store;
    QWidget window;
};

} // namespace

TEST_F(CompanyUpdateTest, TheOwnersChangeIsReportedOnlyOnceTheServerHasIt)
{
    ServerAccounts::signIn(server, QStringLiteral("owner1"));
    cacheCompany();
    ASSERT_NE(changeCity(QStringLiteral("Nashik")), nullptr);
    // On a timeout the toast that was shown instead is printed, which usually names the reason.
    ASSERT_TRUE(eventually([] { return AppBarController::shared()->toastMsg() == updated; }))
        << AppBarController::shared()->toastMsg().value_or(QString()).toStdString();
    // Read once, without polling: if the toast came before the server had the change, this would
    // still find "Pune".
    EXPECT_EQ(serverCity(), QStringLiteral("Nashik"));
    EXPECT_TRUE(eventually([] { return ScreenDriver::dialog(QStringLiteral("Company Updation")) == nullptr; }));
    // The dialog's closing and the refreshed cache may come after the toast, so both are polled.
    // The cache check tests for a missing value before it looks inside the text.
    EXPECT_TRUE(eventually([] {
        const auto cached = await(PreferenceDB::instance().getString(Preferences::companyData));
        return cached && cached->contains(QStringLiteral("Nashik"));
    }));
}

TEST_F(CompanyUpdateTest, ARefusedOrImpossibleUpdateKeepsTheDialogAndSaysWhy)
{
    // One refusal per row: worker1 has the cached copy but not the right, owner1 has the right but
    // loses the copy.
    struct Case {
        const char* user;
        bool cacheGoneMeanwhile;
    };
    // A user the server does not let change the company; the device's copy gone while the dialog was open.
    for (const Case& c : {Case{"worker1", false}, Case{"owner1", true}}) {
        SCOPED_TRACE(c.user);
        // Without this the second case would see the toast of the first one and pass its wait at
        // once.
        AppBarController::shared()->toastMsg.set(std::nullopt);
        ServerAccounts::signIn(server, QString::fromLatin1(c.user));
        cacheCompany();
        // The copy is removed only after the form was filled from it and the city typed, so the
        // save is the step that finds it gone.
        QDialog* dialog = changeCity(QStringLiteral("Nashik"), [&] {
            if (c.cacheGoneMeanwhile)
                await(PreferenceDB::instance().putString(Preferences::companyData, std::nullopt));
        });
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(eventually([] { return AppBarController::shared()->toastMsg().has_value(); }));
        EXPECT_NE(AppBarController::shared()->toastMsg(), updated);
        // Compares pointers, so a dialog that was closed and opened again would not pass.
        EXPECT_EQ(ScreenDriver::dialog(QStringLiteral("Company Updation")), dialog) << "the typed changes stay";
        EXPECT_EQ(serverCity(), QStringLiteral("Pune"));
        // A refused update leaves the dialog open. It is closed here so that the next case's
        // search by title cannot find the old one.
        dialog->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(CompanyUpdateTest, ACachedTypeNoChoiceNamesStillFillsTheForm)
{
    ServerAccounts::signIn(server, QStringLiteral("owner1"));
    QJsonObject record = server.admin("GET", QStringLiteral("/api/collections/company_info/records/") + companyId);
    record.insert(QStringLiteral("type"), 7); // written by a later version, say
    // Only the device's copy gets type 7, and the server's record keeps 0. The form therefore has
    // to cope with the cached value itself.
    await(PreferenceDB::instance().putString(
        Preferences::companyData, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact))));
    CompanyDetails::open(true);
    QDialog* dialog = ScreenDriver::waitForDialog(QStringLiteral("Company Updation"));
    ASSERT_TRUE(dialog);
    QStringList texts;
    // All the texts are gathered first, so a failure prints what the form did show.
    for (auto* edit : dialog->findChildren<QLineEdit*>())
        texts << edit->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Pune"))) << texts.join(',').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Acme")));
    dialog->close();
}

// Update pressed while the picked logo is still being compressed: the save waits for the logo,
// then goes ahead with it, rather than being dropped without a word.
TEST_F(CompanyUpdateTest, UpdatePressedWhileTheLogoIsMadeSavesOnceItIsReady)
{
    ServerAccounts::signIn(server, QStringLiteral("owner1"));
    cacheCompany();
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("logo.png"));
    QImage drawn(3000, 2000, QImage::Format_RGB32); // large enough to take a while
    drawn.fill(Qt::darkCyan);
    ASSERT_TRUE(drawn.save(picture));

    CompanyDetails::open(true);
    QDialog* dialog = ScreenDriver::waitForDialog(QStringLiteral("Company Updation"));
    ASSERT_TRUE(dialog);
    for (auto* edit : dialog->findChildren<QLineEdit*>())
        if (edit->text() == QStringLiteral("Pune")) {
            edit->clear();
            UserInput::type(QStringLiteral("Nashik"), edit);
        }
    // Update clicked right after the picture was picked (the system's picker is not here), while
    // the picture is being compressed.
    auto* details = dialog->findChild<CompanyDetails*>();
    QPushButton* save = dialog->findChild<QPushButton*>(QStringLiteral("saveCompany"));
    ASSERT_TRUE(details && save);
    // Stands in for the system's picker. The click on Update is posted before the path is
    // returned, so it is handled once the chooser has handed over the picture. The lambda refers
    // to local variables and must not be called after the test ends.
    details->setImageChooser([&]() -> std::optional<QString> {
        UserInput::postClick(save);
        return picture;
    });
    // Sets off the whole chain: the chooser runs, the picture is taken over and the posted click
    // follows.
    UserInput::click(dialog->findChild<QToolButton*>(QStringLiteral("logoArea")));
    ASSERT_TRUE(eventually([] { return AppBarController::shared()->toastMsg() == updated; }))
        << AppBarController::shared()->toastMsg().value_or(QString()).toStdString();
    // Both the typed city and the logo must have arrived, which shows that the waiting save sent
    // the complete form and not just one part.
    EXPECT_EQ(serverCity(), QStringLiteral("Nashik"));
    EXPECT_FALSE(serverField(QStringLiteral("logo")).isEmpty()) << "the logo went with the save";
}
