/*
 * Drives the shared widgets with simulated keys and clicks: the date field and its calendar, the
 * plus button, the dialog frame, the unsynced-limit dialog and the printer picker. Tests of
 * dialogs open them over an ActiveWindow of a known size, since some expected sizes are shares of
 * that window. Dialogs that answer through a task are started first, operated while the task is
 * pending, and awaited once it is ready. The fixture closes leftover popups and modal dialogs
 * after each test, because the tests find their dialog by asking the application which one is
 * active.
 */
#include "app/connection/pocketbase_service.h"
#include "app/connection/sync_service.h"
#include "app/domain/date_limits.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/preference_db.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_date_picker.h"
#include "app/widgets/hk_dialog.h"
#include "app/widgets/plus_button.h"
#include "app/widgets/system_printers.h"
#include "fixtures/await.h"
#include "fixtures/cups_printer.h"
#include "fixtures/eventually.h"
#include "fixtures/temp_app_folder.h"
#include "fixtures/user_input.h"
#include "platform/widgets/focus_keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Compares the whole text, case included, and returns the first match. The result is null when no
// button has that text, so check it before clicking.
QPushButton* buttonNamed(QWidget* dialog, const QString& text)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Takes in labels at any depth, hidden ones too, so finding a text here proves that it exists in
// the dialog, not that it can be seen.
QStringList labelTexts(QWidget* dialog)
{
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// A shown, active window for dialogs to open over.
struct ActiveWindow {
    explicit ActiveWindow(QSize size)
    {
        window.resize(size);
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowExposed(&window);
    }
    QWidget window;
};

class SharedWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("TARN_DB_KEY", "Abcdef123456"); }
    void TearDown() override
    {
        // Whatever a test left open goes before the next one.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // Closing one modal dialog brings the one beneath it to the front, so the loop repeats
        // until none is left.
        while (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        // Deferred deletions normally wait for an event loop, and none runs between tests; sending
        // them here destroys the closed dialogs now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A missing preference and an empty one both come back as an empty string. Tests that must
    // tell them apart call getString themselves and compare with nullopt.
    QString stored(Preferences key) { return await(PreferenceDB::instance().getString(key)).value_or(QString()); }

    // As a member it is built before SetUp and destroyed after TearDown, so it is there for as
    // long as the leftover dialogs are being closed.
    TempAppFolder folder;
};

} // namespace

TEST_F(SharedWidgetsTest, ADateFieldTakesTypedDigitsAndSaysWhatIsWrong)
{
    const QDateTime start(QDate(2024, 3, 5), QTime(10, 42, 17));
    struct Case {
        const char* typed;
        const char* shown;
        const char* error; // "" when the date is accepted
    };
    // 2023 is no leap year and April has 30 days, so 29022023 and 31042024 are refused although
    // the field shows them. Letters are dropped while typing: 1a5b0c62025 leaves 15062025, shown
    // as 15-06-2025. Seven digits leave the year incomplete, and an emptied field still shows its
    // two dashes.
    for (const Case& c :
         {Case{"29022023", "29-02-2023", "Please enter a valid date"}, Case{"29022024", "29-02-2024", ""},
          Case{"31042024", "31-04-2024", "Please enter a valid date"},
          Case{"0101202", "01-01-202", "Please enter a valid date"}, Case{"1a5b0c62025", "15-06-2025", ""},
          Case{"01012019", "01-01-2019", "Too early"}, Case{"", "--", "Please enter a date"}}) {
        rx::Rx<QDateTime> date(start);
        QList<QDateTime> reported;
        HKDatePicker picker(
            QStringLiteral("From"), [&reported](const QDateTime& when) { reported << when; }, date,
            [](const QDateTime& typed) -> std::optional<QString> {
                // This check stands in for a caller's own rule. Its message differs from the
                // field's two built-in ones, which lets the branch below tell a refused day from
                // an unreadable one.
                if (typed.date().year() == 2019)
                    return QStringLiteral("Too early");
                return std::nullopt;
            });
        picker.show();
        EXPECT_EQ(picker.field()->text(), QStringLiteral("05-03-2024")) << "the field starts with the date";
        picker.field()->setFocus();
        picker.field()->selectAll();
        // Clears the field before typing. The last case types nothing, so without this key the
        // starting date would remain and its error would never appear.
        QTest::keyClick(picker.field(), Qt::Key_Backspace);
        QTest::keyClicks(picker.field(), QString::fromLatin1(c.typed));
        EXPECT_EQ(picker.field()->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(picker.errorText(), QString::fromLatin1(c.error)) << c.typed;
        EXPECT_EQ(picker.validate().value_or(QString()), QString::fromLatin1(c.error)) << c.typed;
        // Invalid for rows such as 29-02-2023 or the bare dashes, which is harmless because only
        // the else branch uses it.
        const QDate typed = QDate::fromString(QString::fromLatin1(c.shown), QStringLiteral("dd-MM-yyyy"));
        // Only text that forms no date is held back. The "Too early" row falls to the else branch:
        // its error is shown, yet 1 January 2019 is still stored and reported.
        if (QString::fromLatin1(c.error) == QStringLiteral("Please enter a valid date")
            || QString::fromLatin1(c.error) == QStringLiteral("Please enter a date")) {
            EXPECT_TRUE(reported.isEmpty()) << c.typed;
            EXPECT_EQ(date(), start) << c.typed;
        } else {
            // A typed date keeps the hour and minute it replaces; the seconds are dropped.
            const QDateTime expected(typed, QTime(10, 42));
            ASSERT_FALSE(reported.isEmpty()) << c.typed;
            // Only the last report is compared, so the field may report more than once while the
            // digits arrive.
            EXPECT_EQ(reported.last(), expected) << c.typed;
            EXPECT_EQ(date(), expected) << c.typed;
        }
    }
}

TEST_F(SharedWidgetsTest, ADateFieldChecksTheTypedDayWithItsTimeAndFollowsADateSetElsewhere)
{
    // The register's two fields: the start at midnight, the end at the time it was opened.
    rx::Rx<QDateTime> start(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    // The single minute past midnight is what separates the two fields: both get the same typed
    // day, but this one becomes 1 January 2030 00:01 and passes the upper limit.
    rx::Rx<QDateTime> end(QDateTime(QDate(2024, 3, 16), QTime(0, 1)));
    const auto limits = [](const QDateTime& d) { return DateLimits::problem(d); };
    HKDatePicker from(QStringLiteral("Start Date"), {}, start, limits);
    HKDatePicker to(QStringLiteral("End Date"), {}, end, limits);
    for (HKDatePicker* picker : {&from, &to}) {
        picker->show();
        picker->field()->setFocus();
        picker->field()->selectAll();
        // No Backspace is needed here, as the first digit replaces the selected text.
        QTest::keyClicks(picker->field(), QStringLiteral("01012030"));
    }
    EXPECT_EQ(from.errorText(), QString()) << "1 January 2030 00:00 itself passes";
    EXPECT_EQ(to.errorText(), QStringLiteral("Date cannot be in after 2030")) << "00:01 of that day does not";
    EXPECT_EQ(end(), QDateTime(QDate(2030, 1, 1), QTime(0, 1)));

    // A date set from elsewhere (a month chosen) is shown and checked at once.
    start.set(QDateTime(QDate(1999, 12, 1), QTime(0, 0)));
    EXPECT_EQ(from.field()->text(), QStringLiteral("01-12-1999"));
    EXPECT_EQ(from.errorText(), QStringLiteral("Date cannot be before 2000"));
    // Moves the field from a refused date to an allowed one, so the check below also shows that
    // the old error is cleared.
    end.set(QDateTime(QDate(2025, 3, 31), QTime(0, 0)));
    EXPECT_EQ(to.field()->text(), QStringLiteral("31-03-2025"));
    EXPECT_EQ(to.errorText(), QString());
}

TEST_F(SharedWidgetsTest, ASingleClickOnADayPicksItAtMidnightAndCancellingChangesNothing)
{
    rx::Rx<QDateTime> date(QDateTime(QDate(2024, 3, 5), QTime(10, 42)));
    QList<QDateTime> reported;
    ActiveWindow host(QSize(400, 200));
    // The host window owns the picker. It is declared after the date and the list, so it is
    // destroyed first and the picker never outlives what it refers to.
    auto* picker = new HKDatePicker(
        QStringLiteral("To"), [&reported](const QDateTime& when) { reported << when; }, date, {}, &host.window);
    picker->show();

    // A closed calendar is deleted on a later turn of the event loop.
    const auto calendarGone = [picker] { return eventually([picker] { return !picker->findChild<QDialog*>(); }); };
    // Returns null unless a visible dialog with a calendar came up. It takes the first dialog
    // found under the picker, so an earlier calendar must be deleted before this is called again.
    const auto openCalendar = [picker]() -> QCalendarWidget* {
        UserInput::click(picker->calendarButton());
        auto* dialog = picker->findChild<QDialog*>();
        return dialog && dialog->isVisible() ? dialog->findChild<QCalendarWidget*>() : nullptr;
    };
    // The cell of `day` in the month the calendar shows.
    const auto dayCell = [](QCalendarWidget* calendar, int day) -> std::pair<QWidget*, QPoint> {
        auto* days = calendar->findChild<QAbstractItemView*>();
        const QAbstractItemModel* model = days->model();
        // The first rows may show the end of the month before; a day of the shown month lies
        // after its first "1".
        bool inMonth = false;
        // Row 0 holds the names of the weekdays, so the search for days starts at row 1.
        for (int row = 1; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex cell = model->index(row, column);
                const int shown = cell.data().toInt();
                // Once set, the flag stays set. With weeks starting on Monday, June 2025 begins
                // with a row of 26 to 31 and then 1; without the flag a search for 28 would stop
                // at 28 May. Days of the following month come later, so the first match is the
                // right one.
                inMonth = inMonth || shown == 1;
                if (inMonth && shown == day)
                    return {days->viewport(), days->visualRect(cell).center()};
            }
        return {nullptr, {}};
    };

    QCalendarWidget* calendar = openCalendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 5));
    EXPECT_EQ(calendar->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2100, 1, 1));
    // Cancelling, by its button or by Escape, leaves the date as it was.
    for (const bool byButton : {true, false}) {
        // Turns to another month first, so that cancelling has something to discard.
        calendar->setCurrentPage(2025, 6);
        if (byButton) {
            QPushButton* cancel = buttonNamed(calendar->window(), QStringLiteral("Cancel"));
            ASSERT_NE(cancel, nullptr);
            UserInput::click(cancel);
        } else {
            UserInput::key(Qt::Key_Escape, calendar->window());
        }
        // Waits until the old dialog is deleted, since openCalendar below would otherwise find
        // that one instead of the new one.
        EXPECT_TRUE(calendarGone()) << byButton;
        EXPECT_TRUE(reported.isEmpty());
        EXPECT_EQ(date(), QDateTime(QDate(2024, 3, 5), QTime(10, 42)));
        EXPECT_EQ(picker->field()->text(), QStringLiteral("05-03-2024"));
        // Reopened at the end of both passes: the second pass needs a calendar to cancel, and the
        // click after the loop needs one too.
        calendar = openCalendar();
        ASSERT_NE(calendar, nullptr);
    }

    // One click on a day chooses it and closes the calendar.
    calendar->setCurrentPage(2025, 6);
    // Lets the change of month take effect before the position of a cell is read from the view.
    UserInput::settle();
    const auto [days, at] = dayCell(calendar, 15);
    ASSERT_NE(days, nullptr);
    UserInput::click(days, at);
    // The former 10:42 is lost here, whereas a date typed into the field would keep it.
    const QDateTime midnight(QDate(2025, 6, 15), QTime(0, 0));
    EXPECT_EQ(reported, QList<QDateTime>{midnight});
    EXPECT_EQ(date(), midnight);
    EXPECT_EQ(picker->field()->text(), QStringLiteral("15-06-2025"));
    EXPECT_TRUE(calendarGone()) << "the calendar closes with the pick";

    // Enter on the selected day chooses it too, once.
    calendar = openCalendar();
    ASSERT_NE(calendar, nullptr);
    reported.clear();
    // The calendar opens on 15 June, picked just before, and the Right key moves the selection to
    // 16 June. Comparing with a list of one entry also rules out a second report.
    UserInput::key(Qt::Key_Right, calendar->findChild<QAbstractItemView*>());
    UserInput::key(Qt::Key_Return, calendar->findChild<QAbstractItemView*>());
    EXPECT_EQ(reported, QList<QDateTime>{QDateTime(QDate(2025, 6, 16), QTime(0, 0))});
}

TEST_F(SharedWidgetsTest, ThePlusButtonIsASquareThatTheKeyboardPresses)
{
    nav::FocusKeys keys;
    // The filter sees the keys of the whole application, so it is taken off at the end and later
    // tests run without it.
    qApp->installEventFilter(&keys);
    int presses = 0;
    ActiveWindow host(QSize(300, 100));
    auto* plus = new PlusButton([&presses] { ++presses; }, QStringLiteral("Add specification"), &host.window);
    plus->show();
    EXPECT_EQ(plus->size(), QSize(35, 35));
    EXPECT_EQ(plus->toolTip(), QStringLiteral("Add specification"));
    QTest::mouseClick(plus, Qt::LeftButton);
    plus->setFocus();
    QTest::keyClick(plus, Qt::Key_Space);
    QTest::keyClick(plus, Qt::Key_Return);
    QTest::keyClick(plus, Qt::Key_Enter, Qt::KeypadModifier);
    // The counter is never reset, so the total of 4 means one press for each of the four inputs,
    // provided that none is missed or counted twice.
    EXPECT_EQ(presses, 4) << "a click, Space, Enter and keypad Enter";
    qApp->removeEventFilter(&keys);
}

TEST_F(SharedWidgetsTest, ADialogFrameKeepsItsActionsCentredAndALongBodyScrollsInItsMaximumHeight)
{
    ActiveWindow host(QSize(1200, 900));
    struct Case {
        int lines;
        bool atMaximum;
    };
    // Two lines leave the dialog lower than its limit; two hundred would need far more than 400
    // pixels, so the height must stop there.
    for (const Case& c : {Case{2, false}, Case{200, true}}) {
        QStringList text;
        for (int i = 0; i < c.lines; ++i)
            text << QStringLiteral("Line %1").arg(i + 1);
        // The body and the buttons are created without a parent. Inside the dialog they become its
        // descendants, as the mapTo calls below require, and are destroyed with it at the end of
        // each pass.
        auto* body = new QLabel(text.join(QLatin1Char('\n')));
        auto* ok = new QPushButton(QStringLiteral("OK"));
        auto* cancel = new QPushButton(QStringLiteral("Cancel"));
        HkDialog dialog(QStringLiteral("Details"), body, {cancel, ok}, 500, 400, &host.window);
        dialog.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.title(), QStringLiteral("Details"));
        EXPECT_TRUE(labelTexts(&dialog).contains(QStringLiteral("Details")));
        EXPECT_LE(dialog.width(), 500);
        EXPECT_LE(dialog.height(), 400);
        // Checks both directions at once: the long body must reach exactly 400, and the short one
        // must not.
        EXPECT_EQ(dialog.height() == 400, c.atMaximum) << c.lines << " lines, height " << dialog.height();
        // The pair of actions is centred under the body.
        const int left = cancel->mapTo(&dialog, QPoint(0, 0)).x();
        // The free space to the right of OK, measured like the space to the left of Cancel. Two
        // pixels of difference are allowed, because an odd remainder cannot be split evenly.
        const int right = dialog.width() - ok->mapTo(&dialog, QPoint(ok->width(), 0)).x();
        EXPECT_NEAR(left, right, 2) << c.lines;
        EXPECT_GT(ok->mapTo(&dialog, QPoint(0, 0)).y(), body->parentWidget()->mapTo(&dialog, QPoint(0, 0)).y());
    }
}

TEST_F(SharedWidgetsTest, ADialogFrameWrapsActionsThatDoNotFitInOneRow)
{
    ActiveWindow host(QSize(1200, 900));
    QList<QWidget*> actions;
    for (const char* text : {"Print", "Save", "Share", "Delete", "Close"})
        actions << new QPushButton(QString::fromLatin1(text));
    HkDialog dialog(QStringLiteral("Batch"), new QLabel(QStringLiteral("B-1")), actions, 300, 500, &host.window);
    dialog.show();
    QCoreApplication::processEvents();
    QMap<int, QRect> rows; // by top edge, the span of the row's buttons
    for (QWidget* action : actions) {
        const QRect place(action->mapTo(&dialog, QPoint(0, 0)), action->size());
        EXPECT_TRUE(dialog.rect().contains(place)) << qPrintable(static_cast<QPushButton*>(action)->text());
        // Buttons with the same top edge count as one row. A new row starts from a null rectangle,
        // and uniting that with a button gives just the button's own rectangle.
        rows[place.y()] = rows.value(place.y()).united(place);
    }
    EXPECT_GT(rows.size(), 1) << "five buttons do not fit in 300 pixels";
    // QRect::right() is the last pixel inside, hence the 1: in a dialog 300 wide, a row from 20 to
    // 279 leaves 20 on the left and 300 - 1 - 279 = 20 on the right.
    for (const QRect& span : rows)
        EXPECT_NEAR(span.left(), dialog.width() - 1 - span.right(), 2) << "each row is centred";
}

TEST_F(SharedWidgetsTest, APressBesideADialogFrameClosesTheTopOneAndReachesNothingBeneath)
{
    ActiveWindow host(QSize(1000, 700));
    auto* beneath = new QPushButton(QStringLiteral("Beneath"), &host.window);
    beneath->setGeometry(10, 10, 120, 40);
    beneath->show();
    int pressed = 0;
    QObject::connect(beneath, &QPushButton::clicked, [&pressed] { ++pressed; });
    // The centre is (69, 29), near the window's top left corner. It serves as the place beside the
    // dialogs, and a press that got through to the window would show up in the counter.
    const QPoint besideAll = beneath->geometry().center();

    HkDialog outer(QStringLiteral("Outer"), new QLabel(QStringLiteral("Body")), {new QPushButton(QStringLiteral("Ok"))},
                   300, 200, &host.window);
    QSignalSpy outerClosed(&outer, &QDialog::rejected);
    outer.open();
    UserInput::settle();
    // Halfway across and 10 pixels below the top edge, so the press lands on the frame itself and
    // not on its button.
    UserInput::clickInWindow(&outer, QPoint(outer.width() / 2, 10));
    EXPECT_TRUE(outer.isVisible()) << "a press inside keeps it";

    // A frame opened from a frame is the front modal dialog; a press beside both closes it alone.
    HkDialog inner(QStringLiteral("Inner"), new QLabel(QStringLiteral("Body")), {}, 200, 100, &outer);
    QSignalSpy innerClosed(&inner, &QDialog::rejected);
    inner.open();
    UserInput::settle();
    EXPECT_EQ(QApplication::activeModalWidget(), &inner);
    UserInput::clickInWindow(&host.window, besideAll);
    EXPECT_EQ(innerClosed.count(), 1);
    EXPECT_FALSE(inner.isVisible());
    EXPECT_TRUE(outer.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), &outer);

    // The same point again: with the inner frame gone the outer one is in front, so this press
    // closes that one.
    UserInput::clickInWindow(&host.window, besideAll);
    EXPECT_EQ(outerClosed.count(), 1);
    EXPECT_FALSE(outer.isVisible());
    EXPECT_EQ(pressed, 0) << "the presses closed the dialogs and reached nothing under them";

    // A question over a frame blocks the frame; a press beside both closes neither.
    outer.open();
    UserInput::settle();
    // No parent is passed in. The assertion below shows that the question attached itself to the
    // open frame, which the check on blocking depends on.
    QDialog* question = GetViews::confirmationDialog(QStringLiteral("Delete"), QStringLiteral("Sure?"), [](bool) {});
    UserInput::settle();
    ASSERT_EQ(question->parentWidget(), &outer);
    UserInput::clickInWindow(&host.window, besideAll);
    EXPECT_TRUE(question->isVisible());
    EXPECT_TRUE(outer.isVisible());
    EXPECT_EQ(pressed, 0);
    // Closed from the front backwards, as the question is a child of the frame and blocks it.
    question->reject();
    outer.reject();
    UserInput::settle();

    // Once they are closed the window is used again.
    UserInput::clickInWindow(&host.window, besideAll);
    // This also gives the earlier zeros their meaning: the point does hit the button, so it was
    // the dialogs that kept the presses away.
    EXPECT_EQ(pressed, 1);
}

TEST_F(SharedWidgetsTest, TheUnsyncedLimitDialogSyncsWithoutClosingAndLaterClosesIt)
{
    // No server answers here: the run ends at once with its failure.
    qputenv("TARN_SERVER_URL", "http://127.0.0.1:1");
    PocketBaseService::resetInstance();
    ActiveWindow host(QSize(1000, 700));
    // A spy counts only what is emitted after it is made, so it must exist before the button
    // starts a run.
    QSignalSpy runs(&SyncService::instance(), &SyncService::fullSyncFinished);

    // A QCoro task runs at once up to its first suspension, so the dialog can be looked up on the
    // next line while the task is still pending.
    QCoro::Task<void> shown = GetViews::showReachMaximumUnsynced();
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isModal()) << "a click outside does not close it";
    EXPECT_TRUE(labelTexts(dialog).contains(QStringLiteral("Maximum Unsynced Items Reached")));
    EXPECT_TRUE(labelTexts(dialog).contains(QStringLiteral(
        "You have reached the maximum limit of unsynced items. Please connect to internet to sync data.")));
    QPushButton* sync = buttonNamed(dialog, QStringLiteral("Sync data"));
    QPushButton* later = buttonNamed(dialog, QStringLiteral("Later"));
    ASSERT_TRUE(sync && later);
    EXPECT_EQ(dialog->focusWidget(), sync) << "Sync data has the first focus";

    QTest::keyClick(sync, Qt::Key_Space);
    // The signal reports the end of a run, not its success, so a count of 1 is right even though
    // the server cannot be reached.
    QTRY_COMPARE_WITH_TIMEOUT(runs.count(), 1, 10000);
    EXPECT_TRUE(dialog->isVisible()) << "Sync data leaves the dialog open";
    EXPECT_FALSE(shown.isReady());

    QTest::mouseClick(later, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(shown.isReady(), 5000);
    await(std::move(shown));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Undoes the setup, so that later tests do not go on using the unreachable address.
    PocketBaseService::resetInstance();
    qunsetenv("TARN_SERVER_URL");
}

TEST_F(SharedWidgetsTest, ThePrinterPickerListsTheSystemPrintersAndStoresTheChosenOne)
{
    CupsPrinter cups;
    if (!cups.ready())
        GTEST_SKIP() << "CUPS is not available: " << cups.problem().toStdString();
    const QList<POSPrinter> system = systemPrinters();
    // The iterator points into the list above and is used until the end of the test, so that list
    // must stay unchanged.
    const auto pdf = std::find_if(system.begin(), system.end(), [](const POSPrinter& p) {
        return p.productId == QLatin1String(CupsPrinter::queueName);
    });
    ASSERT_NE(pdf, system.end()) << "the cups-pdf queue is listed";
    EXPECT_EQ(pdf->deviceName, QStringLiteral("cups-pdf:/")) << "named by its url";
    EXPECT_TRUE(pdf->vendorId.value_or(QString()).contains(QStringLiteral("PDF"), Qt::CaseInsensitive)) << "its model";

    ActiveWindow host(QSize(1000, 700));
    struct Answer {
        bool chosen;
        std::optional<POSPrinter> printer;
    };
    QList<Answer> answers;
    const auto onResult = [&answers](bool chosen, std::optional<POSPrinter> printer) {
        answers.append({chosen, printer});
    };

    // "Close" answers false and stores nothing.
    QCoro::Task<void> closed = GetViews::printerDevicesDialog(onResult);
    // The picker is a popup, not a modal dialog like the one for unsynced items, so it is looked
    // up with a different call.
    auto* dialog = qobject_cast<QDialog*>(QApplication::activePopupWidget());
    ASSERT_NE(dialog, nullptr);
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("printers"));
    ASSERT_NE(list, nullptr);
    // Other tests add and remove queues of their own meanwhile: every queue there both before
    // and after the dialog read the list must be in it, and nothing that was there at neither time.
    const QList<POSPrinter> after = systemPrinters();
    QStringList listed;
    for (int i = 0; i < list->count(); ++i)
        listed.append(list->item(i)->text());
    // An entry is the queue name alone or the name followed by its model in brackets. Asking for "
    // (" after the name keeps a queue "Label" from matching an entry "Label2".
    const auto names = [](const QString& text, const POSPrinter& p) {
        return text == *p.productId || text.startsWith(*p.productId + QStringLiteral(" ("));
    };
    for (const POSPrinter& p : system) {
        if (after.contains(p)) {
            EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const QString& text) { return names(text, p); }))
                << "each queue by its name, not its url: " << p.productId->toStdString() << " in "
                << listed.join(QStringLiteral(", ")).toStdString();
        }
    }
    for (const QString& text : listed) {
        const auto named = [&](const POSPrinter& p) { return names(text, p); };
        EXPECT_TRUE(std::any_of(system.begin(), system.end(), named) || std::any_of(after.begin(), after.end(), named))
            << "listed but never a system queue: " << text.toStdString();
    }
    // For the window of 1000 by 700 that makes 400 and 350.
    EXPECT_EQ(list->size(), QSize(400, 350)) << "40 % of the window's width, 50 % of its height";
    EXPECT_TRUE(labelTexts(dialog).contains(QStringLiteral("Select Device")));
    QTest::mouseClick(buttonNamed(dialog, QStringLiteral("Close")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(closed.isReady(), 5000);
    await(std::move(closed));
    ASSERT_EQ(answers.size(), 1);
    EXPECT_FALSE(answers[0].chosen);
    // Read directly rather than through stored(), which would turn a missing value into an empty
    // string.
    EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::selectedPrinter)), std::nullopt);

    // A click outside closes it and answers nothing.
    QCoro::Task<void> outside = GetViews::printerDevicesDialog(onResult);
    dialog = qobject_cast<QDialog*>(QApplication::activePopupWidget());
    ASSERT_NE(dialog, nullptr);
    // The position is relative to the dialog, so (-20, -20) lies above and to the left of its
    // corner.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(-20, -20));
    QTRY_VERIFY_WITH_TIMEOUT(outside.isReady(), 5000);
    await(std::move(outside));
    // The count stays at 1: closing from outside does not call the callback, whereas the Close
    // button calls it with false.
    EXPECT_EQ(answers.size(), 1);

    // A printer chosen: stored, then reported, then the dialog closes.
    QCoro::Task<void> chosen = GetViews::printerDevicesDialog(onResult);
    dialog = qobject_cast<QDialog*>(QApplication::activePopupWidget());
    ASSERT_NE(dialog, nullptr);
    list = dialog->findChild<QListWidget*>(QStringLiteral("printers"));
    const auto items = list->findItems(QLatin1String(CupsPrinter::queueName) + QStringLiteral(" (") + *pdf->vendorId
                                           + QLatin1Char(')'),
                                       Qt::MatchExactly);
    ASSERT_FALSE(items.isEmpty());
    // Item views take mouse input on their viewport, and visualItemRect gives positions in the
    // viewport's coordinates, so the click goes there and not to the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    QTRY_VERIFY_WITH_TIMEOUT(chosen.isReady(), 5000);
    await(std::move(chosen));
    ASSERT_EQ(answers.size(), 2);
    EXPECT_TRUE(answers[1].chosen);
    EXPECT_EQ(answers[1].printer, *pdf);
    // The local variable hides the fixture's method of the same name, hence the this->.
    const QJsonObject stored = QJsonDocument::fromJson(this->stored(Preferences::selectedPrinter).toUtf8()).object();
    EXPECT_EQ(stored, pdf->toJson());
    // QJsonObject returns its keys sorted, so the expected names stand in alphabetical order.
    EXPECT_EQ(stored.keys(),
              (QStringList{QStringLiteral("deviceName"), QStringLiteral("productId"), QStringLiteral("vendorId")}));
}

// A store that refuses the printer (a full disk) is a failure, not a choice.
TEST_F(SharedWidgetsTest, APrinterThatCannotBeStoredIsReportedAsNoChoice)
{
    ActiveWindow host(QSize(1000, 700));
    await(InventoryAppDatabase::instance().run([](sql::Connection& c) {
        // The trigger aborts each insert into the preference table but leaves reading alone, so
        // the last check can still look for a stored printer.
        c.executeScript("CREATE TRIGGER refuse BEFORE INSERT ON preference_info BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }));
    const POSPrinter printer{QStringLiteral("ipp://label"), QStringLiteral("Label"), QStringLiteral("label")};
    std::optional<bool> chosen;
    // The printers are handed in, so this test does not need CUPS as the one above does.
    QCoro::Task<void> shown = GetViews::printerDevicesDialog(
        [&chosen](bool value, std::optional<POSPrinter>) { chosen = value; }, QList<POSPrinter>{printer});
    auto* dialog = qobject_cast<QDialog*>(QApplication::activePopupWidget());
    ASSERT_NE(dialog, nullptr);
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("printers"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QTRY_VERIFY_WITH_TIMEOUT(shown.isReady(), 5000);
    await(std::move(shown));
    // The optional starts empty, so false here means that the callback was called and said no, not
    // that it was never called.
    EXPECT_EQ(chosen, false);
    EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::selectedPrinter)), std::nullopt);
}

TEST_F(SharedWidgetsTest, WithoutPrintersThePickerIsEmptyAndFillsANarrowWindow)
{
    ActiveWindow host(QSize(500, 400));
    std::optional<bool> chosen;
    QCoro::Task<void> shown = GetViews::printerDevicesDialog(
        [&chosen](bool value, std::optional<POSPrinter>) { chosen = value; }, QList<POSPrinter>{});
    auto* dialog = qobject_cast<QDialog*>(QApplication::activePopupWidget());
    ASSERT_NE(dialog, nullptr);
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("printers"));
    EXPECT_EQ(list->count(), 0);
    // In a window of 500 by 400 that is the full 500 and 0.4 * 400 = 160, unlike the shares used
    // in the wide window above.
    EXPECT_EQ(list->size(), QSize(500, 160)) << "the full width and 40 % of the height";
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(shown.isReady(), 5000);
    await(std::move(shown));
    EXPECT_EQ(chosen, std::nullopt) << "Escape answers nothing";
}
