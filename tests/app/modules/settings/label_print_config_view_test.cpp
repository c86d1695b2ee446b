/*
 * Operates the label print settings dialog through its controls and checks what it shows, what it
 * stores and what its preview draws. The controls are looked up by their titles, and the result is
 * read back as the JSON text kept in PreferenceDB, where no value means that nothing was saved.
 * The store is settled before such a read, so a write still under way cannot be missed. Wrong
 * sizes, unreadable stored text and a user without the right each have a test of their own.
 */
#include "app/database/models/preference_db.h"
#include "app/modules/settings/views/label_print_config_view.h"
#include "app/widgets/form_line_edit.h"
#include "app/widgets/hk_dialog.h"
#include "fixtures/await.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/signed_in_user.h"
#include "fixtures/layout_check.h"
#include "fixtures/themed_app.h"
#include "fixtures/printed_job.h"
#include "fixtures/screen_driver.h"
#include "fixtures/screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test starts with an empty store, the owner signed in and a visible window for the dialogs
// to open over.
class LabelPrintConfigViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(1000, 800);
        window.show();
        // Focus and key events depend on a window that is really shown. A failed ASSERT in SetUp
        // keeps the test's body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
    }

    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(top))
                top->close();
    }

    HkDialog* open()
    {
        // Creates a new view each time, so the form is read from what the store holds at this
        // moment. The returned pointer is not guarded: a test that looks at the dialog after a
        // save has to hold it in a QPointer.
        auto* view = new LabelPrintConfigView();
        await(view->getDialog());
        EXPECT_NE(view->dialog(), nullptr);
        return view->dialog();
    }

    // An empty optional means that the key was never written, which is how the tests prove that a
    // save did not happen.
    std::optional<QString> stored() { return await(PreferenceDB::instance().getString(Preferences::labelPrintConfig)); }
    void storeText(const QString& text)
    {
        await(PreferenceDB::instance().putString(Preferences::labelPrintConfig, text));
    }

    // The object name is the title shown to the user, and the type tells which kind of control is
    // wanted. A title that does not exist, or belongs to another type, gives null.
    template <class W>
    static W* control(QWidget* dialog, const QString& title)
    {
        return dialog->findChild<W*>(title);
    }

    static void pick(QWidget* dialog, const QString& title, const QString& choice)
    {
        auto* box = control<QComboBox>(dialog, title);
        // Setting the index from code does not emit activated, which Qt keeps for a choice made by
        // the user, so the signal is sent by hand. A choice that is not in the list gives index -1
        // and clears the box.
        box->setCurrentIndex(box->findText(choice));
        Q_EMIT box->activated(box->currentIndex());
    }

    static void press(QWidget* dialog, const QString& text)
    {
        QTest::mouseClick(ScreenDriver::button(dialog, text), Qt::LeftButton);
    }

    QWidget window;
    // Declared before the user, so the store exists when the owner is signed in and is destroyed
    // after that user.
    EncryptedStore store;
    SignedInUser user = SignedInUser::owner();
};

TEST_F(LabelPrintConfigViewTest, WithNothingStoredTheFormShowsTheDefaults)
{
    HkDialog* dialog = open();
    EXPECT_EQ(dialog->title(), QStringLiteral("Label Print Config"));
    EXPECT_LE(dialog->width(), 500);
    EXPECT_LE(dialog->height(), 600);
    EXPECT_EQ(control<QLineEdit>(dialog, QStringLiteral("Width(mm)"))->text(), QStringLiteral("100"));
    EXPECT_EQ(control<QLineEdit>(dialog, QStringLiteral("Height(mm)"))->text(), QStringLiteral("150"));
    // The titles must match the object names exactly, as they are the search keys for the
    // controls.
    const std::pair<const char*, bool> switches[] = {
        {"Company Logo", true}, {"Company Name", true}, {"Product Name", false}, {"Product Code", false},
        {"Package Qty", false}, {"Batch Spec", false},  {"Product Spec", false}, {"Current Time", false}};
    for (const auto& [title, on] : switches)
        EXPECT_EQ(control<QCheckBox>(dialog, QString::fromLatin1(title))->isChecked(), on) << title;
    const std::pair<const char*, const char*> dropDowns[] = {
        {"Barcode Type", "barcode"},  {"Label Format", "Horizontal"}, {"Time Format", "dd-MMM-yyyy HH:mm:ss"},
        {"Font Size", "20"},          {"Barcode Width", "250"},       {"Tittle Font Size", "20"},
        {"Batch No Font Size", "20"}, {"Label Process Time", "100ms"}};
    for (const auto& [title, shown] : dropDowns)
        EXPECT_EQ(control<QComboBox>(dialog, QString::fromLatin1(title))->currentText(), QString::fromLatin1(shown))
            << title;
    // The counts pin down the choices offered, beyond the one selected.
    EXPECT_EQ(control<QComboBox>(dialog, QStringLiteral("Font Size"))->count(), 11);
    // The widths from 100 to 500 that a reader decodes on a Code 128 label of 100 mm.
    EXPECT_EQ(control<QComboBox>(dialog, QStringLiteral("Barcode Width"))->count(), 5);
    EXPECT_EQ(control<QComboBox>(dialog, QStringLiteral("Batch No Font Size"))->count(), 16);
    EXPECT_EQ(control<QComboBox>(dialog, QStringLiteral("Label Process Time"))->count(), 10);
    saveScreenshot(*dialog, QStringLiteral("label_print_config"));

    // "Cancel" after changes writes nothing.
    control<QCheckBox>(dialog, QStringLiteral("Product Name"))->click();
    press(dialog, QStringLiteral("Cancel"));
    // Lets any pending write finish first. Without it a wrongly started save could land after the
    // check and go unnoticed.
    store.settle();
    EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(LabelPrintConfigViewTest, SaveStoresTheEditedConfigurationInItsStoredForm)
{
    HkDialog* dialog = open();
    // Product Name is off by default and Company Logo on, so one click each turns them to the true
    // and false in the expected text below.
    control<QCheckBox>(dialog, QStringLiteral("Product Name"))->click();
    control<QCheckBox>(dialog, QStringLiteral("Company Logo"))->click();
    pick(dialog, QStringLiteral("Font Size"), QStringLiteral("14"));
    pick(dialog, QStringLiteral("Barcode Type"), QStringLiteral("QR"));
    pick(dialog, QStringLiteral("Time Format"), QStringLiteral("dd-MMM-yyyy"));
    pick(dialog, QStringLiteral("Label Process Time"), QStringLiteral("50ms"));
    control<QPlainTextEdit>(dialog, QStringLiteral("Note"))->setPlainText(QStringLiteral("Fragile"));
    // An emptied size field shows its message, and "Save" stores nothing while it does.
    auto* width = control<QLineEdit>(dialog, QStringLiteral("Width(mm)"));
    width->setFocus();
    // Puts the cursor behind the last digit without selecting, so three backspaces remove the
    // default "100" one digit at a time.
    width->end(false);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(width, Qt::Key_Backspace);
    EXPECT_EQ(width->text(), QString());
    auto* height = control<QLineEdit>(dialog, QStringLiteral("Height(mm)"));
    height->setFocus();
    height->selectAll();
    QTest::keyClick(height, Qt::Key_Delete);
    // Turns null if the dialog is deleted, so it can be asked after each press whether the dialog
    // is hidden, gone or still open.
    const QPointer<HkDialog> shown = dialog;
    press(dialog, QStringLiteral("Save"));
    store.settle();
    ASSERT_TRUE(shown && shown->isVisible());
    EXPECT_EQ(stored(), std::nullopt);
    // Exactly two such fields exist, width and height. Both were emptied, so both must show the
    // message.
    const auto messages = dialog->findChildren<FormLineEdit*>();
    ASSERT_EQ(messages.size(), 2);
    for (const FormLineEdit* side : messages)
        EXPECT_EQ(side->errorText(), LabelPrintConfigView::sideMessage);
    // Typed again: a width within range, the height as it was.
    QTest::keyClicks(width, QStringLiteral("60"));
    QTest::keyClicks(height, QStringLiteral("150"));
    press(dialog, QStringLiteral("Save"));
    store.settle();
    EXPECT_TRUE(!shown || !shown->isVisible()) << "a saved configuration closes its dialog";
    // Compares the whole text, so the order of the keys and the form of the numbers count too.
    // Font sizes and barcode width are written as reals, such as 14.0, and the sides as integers.
    // QR is stored as 1 and "50ms" as 50.
    EXPECT_EQ(
        stored(),
        QStringLiteral(
            R"({"productname":true,"productcode":false,"batchSpec":false,"productSpec":false,"note":"Fragile","barcodeType":1,)"
            R"("currentTime":false,"labelFormat":0,"packageQty":false,"timeformat":"dd-MMM-yyyy","fontSize":14.0,)"
            R"("barcodeWidth":250.0,"tittleFontSize":20.0,"batchNoFontSize":20.0,"height":150,"width":60,"companyLogo":false,)"
            R"("companyName":true,"processTime":50})"));
}

// The configuration is the company's: without the settings right it is shown and never saved.
TEST_F(LabelPrintConfigViewTest, WithoutTheSettingsRightNothingIsSaved)
{
    // Signed in after the fixture's owner and before the dialog opens, so the form is built with
    // this user's rights.
    SignedInUser clerk(4, {{QStringLiteral("inventory"), 15}, {QStringLiteral("settings"), 2}});
    HkDialog* dialog = open();
    EXPECT_NE(dialog->findChild<QLabel*>(QStringLiteral("readOnlyNotice")), nullptr);
    // The switch is changed first, so there is something to save and the refusal cannot be
    // mistaken for an unchanged form.
    control<QCheckBox>(dialog, QStringLiteral("Product Name"))->click();
    press(dialog, QStringLiteral("Save"));
    store.settle();
    EXPECT_EQ(stored(), std::nullopt);
    // The dialog stays open after the refused save, whereas a successful one closes it.
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(LabelPrintConfigViewTest, ASizeOutsideWhatALabelCanBeShowsItsMessageAndKeepsTheLastGoodOne)
{
    HkDialog* dialog = open();
    auto* width = control<QLineEdit>(dialog, QStringLiteral("Width(mm)"));
    // The width's field is the first of its kind in the dialog. With none found, value(0) gives
    // null instead of failing.
    auto* field = dialog->findChildren<FormLineEdit*>().value(0);
    ASSERT_NE(field, nullptr);
    struct Case {
        QString typed;
        bool taken;
    };
    // Both limits are part of the range: 10 and 300 are taken, 9 and 301 are not. The long number
    // does not fit an int and the empty text is no number, and both must be refused like any other
    // bad size.
    const QList<Case> cases{{"9", false}, {"10", true},           {"300", true}, {"301", false},
                            {"0", false}, {"99999999999", false}, {"", false},   {"120", true}};
    // Holds the last size accepted. It goes 100 after "9", 10 after "10", 300 after "300", stays
    // 300 through the four refused entries and ends at 120.
    int expected = 100;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.typed.toStdString());
        width->setFocus();
        width->selectAll();
        QTest::keyClick(width, Qt::Key_Delete);
        width->insert(each.typed); // pasted whole: typed key by key, "301" passes 30 on its way
        if (each.taken)
            expected = each.typed.toInt();
        EXPECT_EQ(field->errorText(), each.taken ? QString() : LabelPrintConfigView::sideMessage);
        // Read from the view's working configuration, which follows the typing without a save.
        const auto* view = dialog->findChild<LabelPrintConfigView*>();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->config().width, expected);
    }
    // On a label 10 mm wide no width is offered, and saving is refused with the reason.
    width->selectAll();
    QTest::keyClick(width, Qt::Key_Delete);
    QTest::keyClicks(width, QStringLiteral("10"));
    EXPECT_EQ(control<QComboBox>(dialog, QStringLiteral("Barcode Width"))->count(), 1) << "the chosen one, as itself";
    auto* problem = dialog->findChild<QLabel*>(QStringLiteral("barcodeWidthProblem"));
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->text().startsWith(QStringLiteral("No barcode width suits this label")))
        << problem->text().toStdString();
    press(dialog, QStringLiteral("Save"));
    store.settle();
    EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(LabelPrintConfigViewTest, AStoredObjectWithoutTitleSizesShowsTwelveAndAnUnreadableOneTheDefaults)
{
    // The object lacks the two title sizes. Keys that are absent from a stored object read as 12
    // there, while a form with nothing stored shows 20.
    storeText(QStringLiteral(R"({"width":60,"height":40,"fontSize":18.0})"));
    HkDialog* dialog = open();
    EXPECT_EQ(control<QLineEdit>(dialog, QStringLiteral("Width(mm)"))->text(), QStringLiteral("60"));
    EXPECT_EQ(control<QComboBox>(dialog, QStringLiteral("Font Size"))->currentText(), QStringLiteral("18"));
    EXPECT_EQ(control<QComboBox>(dialog, QStringLiteral("Tittle Font Size"))->currentText(), QStringLiteral("12"));
    EXPECT_EQ(control<QComboBox>(dialog, QStringLiteral("Batch No Font Size"))->currentText(), QStringLiteral("12"));
    // Closed before the next text is stored, because an open form would not show it and the next
    // step needs a newly read one.
    dialog->close();

    // An integer where a real belongs: unreadable, the defaults, and "Save" overwrites it.
    storeText(QStringLiteral(R"({"width":60,"fontSize":20})"));
    dialog = open();
    EXPECT_EQ(control<QLineEdit>(dialog, QStringLiteral("Width(mm)"))->text(), QStringLiteral("100"));
    EXPECT_EQ(control<QComboBox>(dialog, QStringLiteral("Tittle Font Size"))->currentText(), QStringLiteral("20"));
    press(dialog, QStringLiteral("Save"));
    store.settle();
    // Saving without a change writes the complete default configuration, so nothing of the
    // unreadable text is left, its width of 60 included.
    EXPECT_EQ(stored(), LabelPrintConfig{}.toJsonText());
}

TEST_F(LabelPrintConfigViewTest, ThePreviewShowsTheSampleLabelOfTheUnsavedForm)
{
    HkDialog* dialog = open();
    // None of these choices is saved, so the preview can only have them from the open form.
    pick(dialog, QStringLiteral("Label Format"), QStringLiteral("Tabular"));
    pick(dialog, QStringLiteral("Barcode Type"), QStringLiteral("QR"));
    pick(dialog, QStringLiteral("Label Process Time"), QStringLiteral("50ms"));
    // These six are off by default, so one click each turns them on and the label is drawn with
    // every optional line.
    for (const char* title :
         {"Product Name", "Product Code", "Package Qty", "Batch Spec", "Product Spec", "Current Time"})
        control<QCheckBox>(dialog, QString::fromLatin1(title))->click();
    press(dialog, QStringLiteral("Preview Label"));
    QDialog* preview = ScreenDriver::waitForDialog(QStringLiteral("Label Preview"));
    ASSERT_NE(preview, nullptr);
    auto* picture = preview->findChild<QLabel*>(QStringLiteral("capturedImage"));
    ASSERT_NE(picture, nullptr);
    const QImage image = picture->pixmap().toImage();
    // The default label of 100 by 150 mm at 7.5 pixels per millimetre: 100 x 7.5 = 750 and 150 x
    // 7.5 = 1125.
    EXPECT_EQ(image.size(), QSize(750, 1125));
    // The code is decoded from the finished picture, so it has to be readable at this size and not
    // merely drawn.
    EXPECT_EQ(readCode(image), QStringLiteral("ABCD125XY-2"));
    saveScreenshot(*preview, QStringLiteral("label_preview_tabular_qr"));
    image.save(QStringLiteral(TARN_ARTIFACTS_DIR "/label_preview_image.png"));
    // Sent to the preview only. The settings dialog underneath must survive it, as checked below.
    QTest::keyClick(preview, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!preview->isVisible(), 3000);
    EXPECT_TRUE(dialog->isVisible()) << "the configuration stays open";
    store.settle();
    EXPECT_EQ(stored(), std::nullopt) << "a preview stores nothing";
}

TEST_F(LabelPrintConfigViewTest, ThePreviewCoversTheWindowAndScrollsToTheWholeLabel)
{
    // Kept for the whole test, so that both window sizes are laid out under the application's
    // theme.
    const ThemedApp theme;
    for (const QSize size : {QSize(1366, 768), QSize(800, 600)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        QApplication::setActiveWindow(&window); // the dialog opens over the active window
        HkDialog* dialog = open();
        press(dialog, QStringLiteral("Preview Label"));
        QDialog* preview = ScreenDriver::waitForDialog(QStringLiteral("Label Preview"));
        ASSERT_NE(preview, nullptr);
        // Lets the pending resize and layout events run, so the sizes read below are the final
        // ones.
        QCoreApplication::processEvents();
        EXPECT_EQ(preview->size(), size) << "the window's size, not the settings dialog's";
        auto* scroll = preview->findChild<QScrollArea*>(QStringLiteral("capturedImageScroll"));
        ASSERT_NE(scroll, nullptr);
        // The 150 mm label is taller than either window: its foot is reached by scrolling.
        QScrollBar* down = scroll->verticalScrollBar();
        EXPECT_GT(down->maximum(), 0);
        // Scrolled to the end, the viewport must finish exactly at the label's foot. A widget 1125
        // pixels high in a viewport of 700, for example, needs a maximum of 425; a smaller one
        // would cut the label off.
        EXPECT_EQ(down->maximum() + scroll->viewport()->height(), scroll->widget()->height());
        EXPECT_EQ(LayoutCheck::faults(preview, size), QStringList());
        saveScreenshot(*preview, QStringLiteral("label_preview_%1x%2").arg(size.width()).arg(size.height()));
        QTest::keyClick(preview, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!preview->isVisible(), 3000);
        // Closed before the next size, so that the new dialog opens over the resized window and
        // not over this one.
        dialog->close();
    }
}

} // namespace
