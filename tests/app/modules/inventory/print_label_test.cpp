/*
 * Drives the Print Label dialog through real clicks and keys against a seeded batch of six pieces.
 * A test opens the dialog over a plain window, fills in its two fields, and presses Print or
 * Return. It then reads the outcome from the shared toast message, where an empty string stands
 * for no refusal. Valid piece numbers lead on to a second dialog titled "Labels", and it is the
 * answer there that decides whether something is printed. The last test follows the accepted
 * pieces to a test printer and reads their codes back from the printed files.
 */
#include "app/database/models/preference_db.h"
#include "app/modules/inventory/views/print_label.h"
#include "app/utils/label_manager.h"
#include "app/widgets/app_bar_controller.h"
#include "app/widgets/system_printers.h"
#include "fixtures/await.h"
#include "fixtures/cups_printer.h"
#include "fixtures/label_batch.h"
#include "fixtures/printed_job.h"
#include "fixtures/screen_driver.h"
#include "fixtures/screenshot.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order, so the store goes before the window. TearDown has closed
// the open dialogs by then.
class PrintLabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(1000, 700);
        window.show();
        // An ASSERT that fails in SetUp keeps the test body from running, so no test clicks into a
        // window that was not exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        LabelBatch::seed(store, batchNo, 6);
        LabelPrintConfig config;
        config.processTime = 50;
        await(PreferenceDB::instance().putString(Preferences::labelPrintConfig, config.toJsonText()));
    }

    // Closes what a test leaves open, for instance when an ASSERT ended it early, so that a later
    // test does not find an old dialog by its title. topLevelWidgets() returns a list of its own,
    // which closing a dialog does not change.
    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(top))
                top->close();
    }

    // Checks with EXPECT because a gtest ASSERT returns without a value and so does not compile in
    // a function that returns a pointer. Without an argument the dialog starts with no batch
    // number.
    QDialog* open(std::optional<QString> batch = std::nullopt)
    {
        QDialog* dialog = PrintLabel::printBarcode(&window, batch);
        EXPECT_TRUE(dialog && dialog->isVisible());
        return dialog;
    }

    static QLineEdit* field(QDialog* dialog, const char* name)
    {
        return dialog->findChild<QLineEdit*>(QLatin1String(name));
    }

    // Presses "Print" and gives the message shown afterwards.
    QString pressPrint(QDialog* dialog)
    {
        // Clearing first keeps a message from an earlier press from being read as the answer to
        // this one. An empty result therefore means that this press was not refused.
        AppBarController::shared()->toastMsg.set(std::nullopt);
        QTest::mouseClick(ScreenDriver::button(dialog, QStringLiteral("Print")), Qt::LeftButton);
        QTest::qWait(0);
        store.settle();
        store.settle();
        return AppBarController::shared()->toastMsg().value_or(QString());
    }

    void choose(QDialog* dialog, const QString& segment)
    {
        QTest::mouseClick(ScreenDriver::button(dialog, segment), Qt::LeftButton);
    }

    QWidget window;
    EncryptedStore store;
    // Set before SetUp runs, which seeds the batch under this number. The print test finds its
    // files by this number as a prefix, so it has to be unique for files of other runs to stay out
    // of the count.
    QString batchNo = LabelBatch::uniqueBatchNo();
};

TEST_F(PrintLabelTest, FromTheDrawerTheBatchIsEmptyAndAllBarcodeIsChosen)
{
    QDialog* dialog = open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Print Label"));
    EXPECT_EQ(field(dialog, "batchNumber")->text(), QString());
    // The chosen segment is told by its bold font, so both buttons are checked: one bold, the
    // other not.
    EXPECT_TRUE(ScreenDriver::button(dialog, QStringLiteral("All Barcode"))->font().bold());
    EXPECT_FALSE(ScreenDriver::button(dialog, QStringLiteral("Specific Barcode"))->font().bold());
    EXPECT_FALSE(field(dialog, "pieceNumbers")->isVisible());
    saveScreenshot(*dialog, QStringLiteral("print_label_all"));
    // The refusal comes from the empty batch field, and the dialog stays open for the number to be
    // added.
    EXPECT_EQ(pressPrint(dialog), PrintLabel::noBatchMessage);
    EXPECT_TRUE(dialog->isVisible());

    choose(dialog, QStringLiteral("Specific Barcode"));
    EXPECT_TRUE(field(dialog, "pieceNumbers")->isVisible());
    EXPECT_TRUE(ScreenDriver::button(dialog, QStringLiteral("Specific Barcode"))->font().bold());
    saveScreenshot(*dialog, QStringLiteral("print_label_specific"));
    QTest::mouseClick(ScreenDriver::button(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(PrintLabelTest, AClickBesideTheDialogClosesItAsCancelAndTheWindowBeneathStaysUntouched)
{
    auto* beneath = new QPushButton(QStringLiteral("Beneath"), &window);
    beneath->setGeometry(10, 10, 120, 40);
    beneath->show();
    int pressed = 0;
    QObject::connect(beneath, &QPushButton::clicked, [&pressed] { ++pressed; });

    // A click where the user points: on whatever widget of the window lies there.
    const auto clickAt = [this](const QPoint& at) {
        // childAt() gives null where no child widget lies. The click then goes to the window
        // itself with the point unchanged, otherwise the point is mapped into the child's own
        // coordinates.
        QWidget* under = window.childAt(at);
        QTest::mouseClick(under ? under : &window, Qt::LeftButton, {}, under ? under->mapFrom(&window, at) : at);
    };
    QDialog* dialog = open(batchNo);
    // The dialog may be deleted once it closes. The guarded pointer turns null then, while the
    // plain one would dangle.
    QPointer<QDialog> alive(dialog);
    QTest::mouseClick(field(dialog, "batchNumber"), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible()) << "a click inside keeps it";
    clickAt(beneath->geometry().center());
    // Hidden but not yet deleted counts as closed here, as does already deleted; the next check
    // asks for the deletion itself.
    EXPECT_TRUE(!alive || !alive->isVisible());
    EXPECT_EQ(pressed, 0) << "the click closed the dialog and reached nothing under it";
    // Deferred deletes wait for the event loop, which a test body does not return to, so they are
    // sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);

    // Once it is closed the window is used again.
    clickAt(beneath->geometry().center());
    EXPECT_EQ(pressed, 1);
}

TEST_F(PrintLabelTest, EachRefusalIsItsMessageAndTheDialogKeepsItsInput)
{
    // The leading blank makes the number differ from the seeded one. The dialog does not trim it,
    // so no batch is found.
    QDialog* dialog = open(QStringLiteral(" ") + batchNo);
    EXPECT_EQ(pressPrint(dialog), LabelManager::invalidBatchMessage) << "the number is taken as typed";

    field(dialog, "batchNumber")->setText(batchNo);
    choose(dialog, QStringLiteral("Specific Barcode"));
    EXPECT_EQ(pressPrint(dialog), PrintLabel::noPiecesMessage);

    struct Case {
        const char* typed;
        QString message;
    };
    // The seeded batch has pieces 1 to 6. In "2,7" the 2 exists, but 7 lies one past the end and
    // the whole input is refused.
    const Case cases[] = {
        {"1-2000000000", LabelManager::outOfIndexMessage}, // refused before any list is made
        {"0", LabelManager::outOfIndexMessage},
        {"2,7", LabelManager::outOfIndexMessage},
        {"1-", PrintLabel::invalidPiecesMessage}, // no whole number
        {"3-1", PrintLabel::invalidPiecesMessage}, // a range running backwards
        {"3-2", PrintLabel::invalidPiecesMessage}, // names no piece
    };
    for (const Case& c : cases) {
        field(dialog, "pieceNumbers")->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(pressPrint(dialog), c.message) << c.typed;
        // The confirmation is the step before printing, so its absence shows that the refusal came
        // first.
        EXPECT_EQ(ScreenDriver::dialog(QStringLiteral("Labels")), nullptr) << "no confirmation for " << c.typed;
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(field(dialog, "pieceNumbers")->text(), QString::fromLatin1(c.typed));
    }
}

TEST_F(PrintLabelTest, ReturnInAFieldPrintsAsThePrintButtonDoes)
{
    // Does what pressPrint() does, but starts from the keyboard: the field takes the focus and
    // Return is sent to it. An empty result again means no refusal.
    const auto pressReturn = [this](QLineEdit* field) {
        AppBarController::shared()->toastMsg.set(std::nullopt);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        store.settle();
        store.settle();
        return AppBarController::shared()->toastMsg().value_or(QString());
    };
    QDialog* dialog = open();
    EXPECT_EQ(pressReturn(field(dialog, "batchNumber")), PrintLabel::noBatchMessage);
    // Typed keys go in at the cursor, which works here because the field was opened empty.
    QTest::keyClicks(field(dialog, "batchNumber"), batchNo);
    choose(dialog, QStringLiteral("Specific Barcode"));
    QTest::keyClicks(field(dialog, "pieceNumbers"), QStringLiteral("2,7"));
    EXPECT_EQ(pressReturn(field(dialog, "pieceNumbers")), LabelManager::outOfIndexMessage);
    EXPECT_TRUE(dialog->isVisible());

    // setText() replaces the refused "2,7"; typing would have added to it.
    field(dialog, "pieceNumbers")->setText(QStringLiteral("2"));
    EXPECT_EQ(pressReturn(field(dialog, "pieceNumbers")), QString());
    QDialog* confirm = ScreenDriver::waitForDialog(QStringLiteral("Labels"));
    ASSERT_NE(confirm, nullptr) << "asked as the button asks";
    QTest::mouseClick(ScreenDriver::button(confirm, QStringLiteral("No")), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(PrintLabelTest, ConfirmedPieceNumbersPrintThosePiecesInOrderAndCloseTheDialog)
{
    // Both kinds of printer run through the same steps with the same batch number. GTEST_SKIP
    // returns from the test body, so a printer that is not ready ends the loop as well.
    for (const PrinterKind kind : {PrinterKind::cupsPdf, PrinterKind::ippEverywhere}) {
        SCOPED_TRACE(printerKindName(kind));
        const std::unique_ptr<TestPrinter> printer = makeTestPrinter(kind);
        if (!printer->ready())
            GTEST_SKIP() << "The printer is not available: " << printer->problem().toStdString();
        // The dialog prints to the printer stored in the preferences, so the test's own queue is
        // looked up among the system's printers and stored there before the dialog opens.
        for (const POSPrinter& listed : systemPrinters())
            if (listed.productId == printer->queue())
                await(PreferenceDB::instance().putString(Preferences::selectedPrinter, listed.toJsonText()));

        QDialog* dialog = open(batchNo);
        choose(dialog, QStringLiteral("Specific Barcode"));
        // The input stands for the pieces 2, 4, 5 and 6, hence the four files awaited below.
        QTest::keyClicks(field(dialog, "pieceNumbers"), QStringLiteral("2,4-6"));
        EXPECT_EQ(pressPrint(dialog), QString()) << "no refusal";
        QDialog* confirm = ScreenDriver::waitForDialog(QStringLiteral("Labels"));
        ASSERT_NE(confirm, nullptr);
        // "No" leaves the dialog open.
        QTest::mouseClick(ScreenDriver::button(confirm, QStringLiteral("No")), Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible());
        const QString prefix = batchNo + QLatin1Char('-');
        EXPECT_TRUE(printer->printedFiles(prefix).isEmpty());

        // The second press uses the input left in the dialog after "No", so nothing is typed
        // again.
        pressPrint(dialog);
        confirm = ScreenDriver::waitForDialog(QStringLiteral("Labels"));
        ASSERT_NE(confirm, nullptr);
        QTest::mouseClick(ScreenDriver::button(confirm, QStringLiteral("Yes")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 5000);
        // Printing runs on after the dialog has closed, so the files have a wait of their own, up
        // to a minute against five seconds for the closing.
        QTRY_COMPARE_WITH_TIMEOUT(printer->printedFiles(prefix).size(), 4, 60000);
        QStringList codes;
        for (const QString& file : printer->printedFiles(prefix))
            codes << readPrintedFile(file).code;
        // The codes are compared as a list, so a piece left out, printed twice or out of order
        // fails the test.
        EXPECT_EQ(codes, (QStringList{batchNo + "-2", batchNo + "-4", batchNo + "-5", batchNo + "-6"}));
        // The request goes on after the dialog has closed, until its jobs have ended.
        QTest::qWait(1000);
    }
}

} // namespace
