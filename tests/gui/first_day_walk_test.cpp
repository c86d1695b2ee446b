/*
 * Drives the real application window from an empty server account to a working company, using the
 * same clicks and keystrokes a user would. Each step leaves records that a later one looks up by
 * the text typed, so the order of steps is fixed: departments and products come before documents,
 * and a numbered batch before its labels and moves. A step finds its screen through the
 * navigator's current page and its dialogs by window title, then waits for the visible result
 * before returning. Failed ASSERTs leave just the method they stand in, so callers check
 * HasFatalFailure before going on. Pictures double as layout checks along the way.
 */
#include "app/domain/app_routes.h"
#include "app/domain/inventory_stage_manager.h"
#include "app/modules/inventory/views/add_doc.h"
#include "app/modules/inventory/views/bom_batch_select.h"
#include "app/modules/inventory/views/inventory_states_view.h"
#include "app/modules/inventory/controllers/add_doc_controller.h"
#include "app/modules/inventory/views/select_client.h"
#include "app/modules/inventory/views/select_product.h"
#include "app/modules/login/signed_out_window.h"
#include "app/modules/products/views/add_bom.h"
#include "app/modules/products/views/add_product.h"
#include "app/modules/registration/views/registration_view.h"
#include "app/modules/settings/views/segment_toggle.h"
#include "app/modules/settings/views/settings_tile.h"
#include "app/widgets/hk_drawer_items.h"
#include "app/widgets/hk_drawer_subitems.h"
#include "app/widgets/hk_navigation_drawer.h"
#include "fixtures/cups_printer.h"
#include "fixtures/layout_check.h"
#include "fixtures/screen_check.h"
#include "fixtures/screen_driver.h"
#include "fixtures/screenshot.h"
#include "fixtures/themed_app.h"
#include "fixtures/user_input.h"

#include <QAbstractAnimation>
#include <QAbstractItemView>
#include <QComboBox>
#include <QJsonArray>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace ScreenDriver;

namespace {

// A new company's first day in the real window, at one screen size, with posted input only: a
// keyboard, a mouse, and a scanner that types codes. Every screen on the way is pictured.
class FirstDayWalk : public SignedOutWindow, public ::testing::WithParamInterface<QSize> {
protected:
    // A member of the fixture, so it is constructed before SetUp runs and lasts until the fixture
    // is destroyed after the test.
    const ThemedApp theme; // as a user sees the screens
    void SetUp() override
    {
        // The base set-up goes first and the resize after it, so the walk's size is the last one
        // asked for; settling then lets the layout follow before the first click.
        SignedOutWindow::SetUp();
        window.resize(GetParam());
        settle();
    }
    // Runs the loop; a closed dialog leaves no window active on a platform without a window
    // manager, where a user's click would activate the window again.
    void settle()
    {
        // Handling one round of events can post new ones, and a window activated at the end of a
        // round gets its activation events in the next, so one pass is not enough.
        for (int i = 0; i < 5; ++i) {
            UserInput::settle();
            // The window is activated only when it is shown and nothing else holds the activation;
            // taking it from an open dialog would send the keys typed next to the wrong window.
            if (!QApplication::activeModalWidget() && !QApplication::activeWindow() && window.isVisible())
                QApplication::setActiveWindow(&window);
        }
    }
    // The picture of `what` (the window, or the dialog named) under the walk's size.
    void picture(const QString& step, QWidget* what = nullptr)
    {
        // Settling may close and delete the dialog, which would leave `what` dangling; the guarded
        // pointer turns null instead. A dialog gone by then is skipped without a failure, while a
        // null `what` from the start means the main window.
        const QPointer<QWidget> shown = what;
        settle();
        if (what && !shown)
            return;
        // Each state pictured is checked as the screen check checks a screen when it opens: a
        // line added to a page since is seen too.
        QWidget& pictured = what ? *what : static_cast<QWidget&>(window);
        // A message sliding in is looked at where it stops.
        (void)QTest::qWaitFor([&] {
            // The result of the wait is dropped on purpose: an animation that does not stop within
            // three seconds only delays the picture. Only animations that are object children of
            // the pictured widget, at any depth, are seen here.
            const auto moving = pictured.findChildren<QAbstractAnimation*>();
            return std::none_of(moving.begin(), moving.end(), [](const QAbstractAnimation* a) {
                return a->state() == QAbstractAnimation::Running;
            });
        }, 3000);
        // An EXPECT, so a layout fault is reported under the step's name but the picture is still
        // saved and the walk goes on; HasFatalFailure does not see it.
        EXPECT_EQ(LayoutCheck::faults(&pictured, ScreenCheck::roomOf(&pictured)), QStringList())
            << step.toStdString();
        // The size is part of the name, so the two runs do not share pictures: step "05_settings"
        // at 800 by 600 gives "first_day_800x600_05_settings".
        saveScreenshot(pictured,
                       QStringLiteral("first_day_%1x%2_%3")
                           .arg(GetParam().width())
                           .arg(GetParam().height())
                           .arg(step));
    }
    // Null when the current page is missing or no widget, so code that runs while pages change has
    // to check it before use.
    QWidget* page() const { return qobject_cast<QWidget*>(nav::Navigator::instance().currentPage()); }
    // A click as a user's: a posted click reaches a window an open dialog blocks, a user's does not.
    static void click(QWidget* target)
    {
        // Top-level windows are compared, so a target in any window other than the active modal
        // one is reported. The failure is not fatal and the click is still sent.
        const QWidget* modal = QApplication::activeModalWidget();
        if (target && modal && target->window() != modal)
            ADD_FAILURE() << "a click on " << target->metaObject()->className() << " \""
                          << target->objectName().toStdString() << "\" under the open dialog \""
                          << modal->windowTitle().toStdString() << "\"";
        // The qualified name is needed: inside the class a plain `click` is this method, which
        // would call itself without end.
        ScreenDriver::click(target);
    }
    // Clicks the drawer entry `title` (in the group `group`, opened first by a click when it is
    // closed) as a user does.
    void chooseInDrawer(const QString& group, const QString& title)
    {
        // The drawer is looked up afresh on the current page each time, because it is found as a
        // child of that page and not of the window.
        auto* drawer = page() ? page()->findChild<HKNavigationDrawer*>() : nullptr;
        ASSERT_TRUE(drawer) << "no drawer on " << nav::Navigator::instance().currentRoute().toStdString();
        if (!drawer->isVisible()) {
            // The narrow frame keeps the drawer behind its menu button.
            QAbstractButton* menu = nullptr;
            // The tool tip identifies the button, and only a visible one counts, since a hidden
            // one could not be clicked by a user. If several match, the last is taken.
            for (QAbstractButton* candidate : page()->findChildren<QAbstractButton*>())
                if (candidate->isVisible() && candidate->toolTip() == QStringLiteral("Menu"))
                    menu = candidate;
            ASSERT_TRUE(menu) << "no way to the drawer";
            click(menu);
            settle();
        }
        QWidget* entry = nullptr;
        if (group.isEmpty()) {
            // Titles serve as object names here: an ungrouped entry is a push button named by its
            // title, a grouped one is a sub-item so named inside the items widget named by its
            // group.
            entry = drawer->findChild<QPushButton*>(title);
        } else {
            auto* items = drawer->findChild<HKDrawerItems*>(group);
            ASSERT_TRUE(items) << group.toStdString();
            auto* sub = items->findChild<HKDrawerSubItems*>(title);
            ASSERT_TRUE(sub) << title.toStdString();
            if (!sub->isVisible()) {
                // The header is recognised by the end of its text, which leaves room for something
                // in front of the group's name. Only the first match is clicked, since a second
                // click could close the group again.
                for (QPushButton* header : items->findChildren<QPushButton*>())
                    if (header->text().endsWith(group)) {
                        click(header);
                        break;
                    }
                settle();
            }
            entry = sub;
        }
        // Checked after the group was opened, so it catches both an entry that does not exist and
        // one still hidden by a group that did not open.
        ASSERT_TRUE(entry && entry->isVisible()) << title.toStdString();
        click(entry);
        // This does not wait for the page or dialog the entry leads to; callers wait for the
        // result they expect, such as a route, a new page or a dialog title.
        settle();
    }
    // Clicks the tile `title` of the settings page.
    void clickSettingsTile(const QString& title)
    {
        // The settings page has to be current, as the page is used without a null check. The
        // method leaves right after the click, because the click may change the widgets the loop
        // is walking over. A missing tile is a non-fatal failure; the caller's wait for the dialog
        // then ends the step.
        for (SettingsTile* tile : page()->findChildren<SettingsTile*>())
            if (tile->title() == title) {
                click(tile);
                return;
            }
        ADD_FAILURE() << "no tile " << title.toStdString();
    }
    QString tileSubtitle(const QString& title)
    {
        // A missing tile and a tile without a subtitle both give an empty string, so the caller's
        // comparison reports either.
        for (SettingsTile* tile : page()->findChildren<SettingsTile*>())
            if (tile->title() == title)
                return tile->subtitle();
        return {};
    }
    QDialog* opened(const QString& title)
    {
        // Callers assert on the result, which is null when no such dialog came in ten seconds. The
        // pointer is a plain one: a caller that needs the dialog after it may have closed puts it
        // in a QPointer.
        QDialog* found = waitForDialog(title, 10000);
        settle();
        return found;
    }
    // Opens a drop-down and clicks its entry `text`.
    static bool chooseInList(QComboBox* box, const QString& text)
    {
        // The match is on the whole text, case included. An entry that is not there gives false
        // before the list is opened, so no popup is left over the screen.
        const int row = box->findText(text);
        if (row < 0)
            return false;
        box->setFocus();
        UserInput::key(Qt::Key_F4, box); // opens the list, as a click on its arrow does
        QAbstractItemView* list = box->view();
        if (!QTest::qWaitFor([&] { return list->isVisible(); }, 3000))
            return false;
        // A row scrolled out of view has its rectangle outside the viewport, and a click there
        // would miss; so the list scrolls first, events run, and only then is the rectangle asked
        // for.
        list->scrollTo(list->model()->index(row, 0));
        UserInput::settle();
        UserInput::click(list->viewport(), list->visualRect(list->model()->index(row, 0)).center());
        (void)QTest::qWaitFor([&] { return !list->isVisible(); }, 3000);
        // The box's own text decides, not the closing of the list, whose wait is ignored: a list
        // that closed without taking the entry still counts as a failure.
        return box->currentText() == text;
    }
    bool waitForRoute(const QString& route)
    {
        // Allows twenty seconds, twice the wait for a dialog, because a change of route here can
        // follow sign-in or registration on the server.
        return QTest::qWaitFor([&] { return nav::Navigator::instance().currentRoute() == route; }, 20000);
    }
    QJsonObject userRecord(const QString& filter)
    {
        const QJsonObject found = server.admin("GET", QStringLiteral("/api/collections/users/records?filter=")
                                                          + QString::fromUtf8(QUrl::toPercentEncoding(filter)));
        // With no match the array is empty, its first value is undefined and the result is an
        // empty object; the caller then sees an empty id.
        return found.value(QStringLiteral("items")).toArray().first().toObject();
    }

    // The owner registers, the address is verified, the company is registered: the dashboard.
    void registerTheCompany()
    {
        click(form()->registerButton());
        ASSERT_TRUE(waitForRoute(AppRoutes::registration));
        auto* registration = qobject_cast<RegistrationView*>(page());
        ASSERT_TRUE(registration);
        click(registration->fields().first()->lineEdit());
        // Only the first field is clicked; each Return has to move on to the next, so the texts
        // stand in the order of the form's fields, the password twice. No button is clicked: the
        // Return after the last text is what must bring up the "Success" dialog.
        for (const char* text : {"Asha Rao", "owner@first.test", "+91 98765 43210", "secret-pass", "secret-pass"}) {
            type(QString::fromUtf8(text));
            press(Qt::Key_Return);
        }
        picture(QStringLiteral("01_registration"));
        QDialog* success = opened(QStringLiteral("Success"));
        ASSERT_TRUE(success) << topMessage().toStdString();
        press(Qt::Key_Return);
        ASSERT_TRUE(waitForRoute(AppRoutes::login));
        // The address is confirmed through the server's admin interface instead of a mail, which
        // needs the record's id. The check for an empty id matters: without one the PATCH would be
        // aimed at the collection's path and not at a record.
        const QString ownerId = userRecord(QStringLiteral("email = 'owner@first.test'")).value("id").toString();
        ASSERT_FALSE(ownerId.isEmpty());
        server.admin("PATCH", QStringLiteral("/api/collections/users/records/") + ownerId,
                     {{QStringLiteral("verified"), true}, {QStringLiteral("isdeleted"), false}});
        picture(QStringLiteral("02_sign_in"));
        signIn(QStringLiteral("owner@first.test"), QStringLiteral("secret-pass"));
        // Held in a guarded pointer because the Return in the last field may already finish the
        // registration and remove the dialog; the lookup of "Register" further down depends on
        // seeing that.
        QPointer<QDialog> company = opened(QStringLiteral("Company Registration"));
        ASSERT_TRUE(company);
        picture(QStringLiteral("03_company_registration"), company);
        // The texts follow the order of the dialog's fields. The empty one at the end types
        // nothing, so its Return just passes over that field and leaves it blank.
        for (const char* text : {"First Day Works", "1 Mill Road", "Phase 2", "Pune", "Maharashtra", "India", "411001", ""}) {
            type(QString::fromUtf8(text));
            press(Qt::Key_Return);
        }
        // The last field is filled outside the loop so that the completed form can be pictured
        // before its Return moves on.
        type(QStringLiteral("9876543210"));
        picture(QStringLiteral("03_company_filled"), company);
        press(Qt::Key_Return);
        // Enter in the last field moves on; the user then clicks "Register" (busy once it runs).
        if (QAbstractButton* registering = company ? button(company, QStringLiteral("Register")) : nullptr)
            click(registering);
        // The outcome is kept and asserted only after the pictures, so that a run stuck on another
        // page or behind a dialog still shows where it stopped.
        const bool arrived = waitForRoute(AppRoutes::dashboard);
        picture(QStringLiteral("04_dashboard"));
        if (QWidget* modal = QApplication::activeModalWidget())
            picture(QStringLiteral("04_over_dashboard"), modal);
        ASSERT_TRUE(arrived) << topMessage().toStdString() << " on "
                             << nav::Navigator::instance().currentRoute().toStdString();
    }

    // Settings > Departments: the sale and purchase departments of the day's work.
    void setDepartments()
    {
        chooseInDrawer({}, QStringLiteral("Settings"));
        ASSERT_TRUE(waitForRoute(AppRoutes::settings));
        picture(QStringLiteral("05_settings"));
        clickSettingsTile(QStringLiteral("Departments"));
        QDialog* manager = opened(QStringLiteral("Department Manager"));
        ASSERT_TRUE(manager);
        // An ASSERT inside this lambda leaves only the lambda, so after a failed department the
        // loops below still try the next one; the test body stops the walk once this method
        // returns.
        const auto add = [&](Stages stage, const QString& name) {
            click(button(manager, QStringLiteral("Add")));
            QDialog* dialog = opened(QStringLiteral("Add Department"));
            ASSERT_TRUE(dialog);
            auto* stages = dialog->findChild<QComboBox*>(QStringLiteral("stage"));
            ASSERT_TRUE(stages);
            ASSERT_TRUE(chooseInList(stages, StageName::displayName(stage)))
                << name.toStdString() << " shows " << stages->currentText().toStdString() << " of "
                << stages->count();
            // The name goes to the first line edit found in the dialog, so another one placed
            // before it would receive the text instead.
            auto* field = dialog->findChild<FormLineEdit*>()->lineEdit();
            click(field);
            UserInput::type(name, field);
            picture(QStringLiteral("06_add_department_") + name, dialog);
            UserInput::key(Qt::Key_Return, field);
            // The dialog must be gone before the next round: opening looks for the same title, and
            // a dialog still closing would be taken for the new one.
            ASSERT_TRUE(QTest::qWaitFor([] { return !ScreenDriver::dialog(QStringLiteral("Add Department")); }, 5000))
                << name.toStdString();
        };
        // Deduction turns each literal into a plain character pointer, so all the pairs have one
        // type although the names differ in length; a list in a range loop needs that.
        for (const auto& [stage, name] : {std::pair{Stages::saleProduction, "Production"},
                                          std::pair{Stages::saleFG, "Finished Goods"},
                                          std::pair{Stages::saleDispatch, "Dispatch"},
                                          std::pair{Stages::saleReturn, "Return"}})
            add(stage, QString::fromUtf8(name));
        picture(QStringLiteral("06_departments_sales"), manager);
        auto* types = manager->findChild<SegmentToggle*>();
        ASSERT_TRUE(types);
        // Segments count from 0, so this is the second one. It is chosen after the sales list is
        // pictured and before the first purchase stage is added.
        click(types->segment(1));
        for (const auto& [stage, name] :
             {std::pair{Stages::purchaseStock, "Store"}, std::pair{Stages::purchaseUsed, "Used"}})
            add(stage, QString::fromUtf8(name));
        picture(QStringLiteral("07_departments_purchase"), manager);
        // One Save closes the manager after both kinds were entered. The wait for it to disappear
        // matters because the next step clicks in the drawer, which an open dialog would block.
        click(button(manager, QStringLiteral("Save")));
        ASSERT_TRUE(QTest::qWaitFor([] { return !ScreenDriver::dialog(QStringLiteral("Department Manager")); }, 10000));
    }
    // Master Entry > Add Purchase Material / Add Sale Product: the product editor over the page,
    // filled by keyboard and mouse; `component` (when given) is its bill of material, 2 a piece.
    void addProduct(const QString& entry, const QString& name, const QString& unit, const QString& component)
    {
        // The page beneath is remembered for two uses: the editor is searched for only once
        // another page is current, and the save counts as done when this very page is current
        // again.
        QWidget* before = page();
        chooseInDrawer(QStringLiteral("Master Entry"), entry);
        AddProduct* editor = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            settle();
            editor = page() != before && page() ? page()->findChild<AddProduct*>() : nullptr;
            return editor != nullptr;
        }, 10000)) << entry.toStdString();
        QLineEdit* nameField = editor->nameField()->lineEdit();
        click(nameField);
        UserInput::type(name, nameField);
        ASSERT_TRUE(chooseInList(editor->baseUnitBox(), unit));
        // The purchase material passes no component and skips this block. The component must have
        // been saved earlier, since it is found through the search in the dialog.
        if (!component.isEmpty()) {
            click(editor->bom()->addButton());
            QDialog* components = opened(QStringLiteral("Add Bill Of Material"));
            ASSERT_TRUE(components);
            picture(QStringLiteral("09_bill_of_material_search"), components);
            // Part of a name is enough: "Steel" is typed for the product saved as "Steel Rod".
            // Return takes it into the bill and Escape then closes the dialog; the row count
            // afterwards proves that exactly one was taken.
            type(component);
            press(Qt::Key_Return);
            press(Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([] { return !ScreenDriver::dialog(QStringLiteral("Add Bill Of Material")); }));
            ASSERT_EQ(editor->bom()->table()->rowCount(), 1);
            // Columns are addressed by number: 2 holds the quantity field itself, while 3 holds a
            // widget with the unit box somewhere inside it. Moving the columns breaks both
            // lookups.
            auto* quantity = qobject_cast<FormLineEdit*>(editor->bom()->table()->cellWidget(0, 2));
            ASSERT_TRUE(quantity);
            click(quantity->lineEdit());
            // Selecting first makes the typed 2 replace the quantity already in the field instead
            // of joining it.
            quantity->lineEdit()->selectAll();
            UserInput::type(QStringLiteral("2"), quantity->lineEdit());
            auto* perPiece = editor->bom()->table()->cellWidget(0, 3)->findChild<QComboBox*>();
            ASSERT_TRUE(perPiece);
            // Falls back to the first unit offered when there is no "Kilogram". With kilograms,
            // two a bracket for the two brackets made later take 4 of the 15 received.
            const QString kilogram = perPiece->findText(QStringLiteral("Kilogram")) >= 0 ? QStringLiteral("Kilogram")
                                                                                       : perPiece->itemText(0);
            ASSERT_TRUE(chooseInList(perPiece, kilogram)) << kilogram.toStdString();
        }
        picture(QStringLiteral("08_product_editor_") + name);
        click(editor->saveButton());
        // The question comes only if the editor accepts the entries, so when it is missing the
        // editor is pictured first; the assertion after it would leave the method without showing
        // why.
        QDialog* question = opened(QStringLiteral("Product"));
        if (!question)
            picture(QStringLiteral("08_product_editor_refused_") + name);
        ASSERT_TRUE(question) << topMessage().toStdString();
        picture(QStringLiteral("08_save_product_question"), question);
        click(button(question, QStringLiteral("Yes")));
        // Saving is finished when the remembered page is current again, not when the question
        // closes. The result is kept so that the editor, and a further dialog if one is open, can
        // be pictured before the assertion.
        const bool back = QTest::qWaitFor([&] {
            settle();
            return page() == before;
        }, 10000);
        if (!back) {
            picture(QStringLiteral("08_product_editor_after_save_") + name);
            if (QWidget* modal = QApplication::activeModalWidget())
                picture(QStringLiteral("08_product_editor_question_") + name, modal);
        }
        ASSERT_TRUE(back) << "the save returns to the page beneath: " << topMessage().toStdString();
    }

    // Master Entry > Add Supplier / Add Customer: the client dialog, its name typed, saved.
    void addClient(const QString& entry, const QString& title, const QString& name)
    {
        chooseInDrawer(QStringLiteral("Master Entry"), entry);
        // A closed dialog may be deleted or merely hidden. The guarded pointer lets the wait at
        // the end accept both without touching freed memory.
        QPointer<QDialog> client = opened(title);
        ASSERT_TRUE(client);
        auto* nameField = client->findChild<FormLineEdit*>(QStringLiteral("Name"))->lineEdit();
        click(nameField);
        UserInput::type(name, nameField);
        // The title becomes part of the file name: "Add Supplier" gives "10_add_supplier".
        picture(QStringLiteral("10_") + title.toLower().replace(QLatin1Char(' '), QLatin1Char('_')), client);
        click(button(client, QStringLiteral("Save")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !client || !client->isVisible(); }, 10000)) << title.toStdString();
    }
    // The document screen of the "Inventory Entry" drawer entry `entry`, once its products are read.
    void openDocument(const QString& entry, const QString& step, AddDoc*& screen)
    {
        // The screen is handed back through a reference because a method using ASSERT must return
        // void. After a failure it may be null or not ready, so callers check HasFatalFailure
        // before they use it.
        chooseInDrawer(QStringLiteral("Inventory Entry"), entry);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            settle();
            screen = qobject_cast<AddDoc*>(page());
            // Showing the page is not enough: the product picker needs the catalogue, which can
            // still be empty when the page appears.
            return screen && !screen->controller()->catalogue.isEmpty();
        }, 10000)) << entry.toStdString();
        picture(step);
    }
    // The document's product picker: `typed` chosen with Return, the picker closed with Escape;
    // the screen has its one line.
    void addTheLine(AddDoc* screen, const QString& typed, const QString& step)
    {
        // Return adds the product but leaves the picker open for more, hence the Escape. The count
        // of exactly one line also shows that the screen started empty; the later fields named
        // with a 0 rely on that.
        click(screen->productButton());
        QDialog* products = opened(QStringLiteral("Select Product"));
        ASSERT_TRUE(products);
        picture(step + QStringLiteral("_select_product"), products);
        type(typed);
        press(Qt::Key_Return);
        press(Qt::Key_Escape);
        settle();
        ASSERT_EQ(screen->controller()->lines.size(), 1);
    }
    // A click into the field, its text selected and typed over.
    static void retype(QLineEdit* field, const QString& text)
    {
        click(field);
        // Without the selection the typed digits would join what the field already shows: 3 typed
        // into a field holding 1 would not read 3.
        field->selectAll();
        UserInput::type(text, field);
    }
    // The batch of the screen's one line gets its number through the batch maker's dialogs: the
    // specification `spec` is chosen, made on the way when the picker does not list it yet, and
    // given the value `number`. The pictures are named from `step`.
    void numberTheBatch(AddDoc* screen, const QString& spec, const QString& number, const QString& step)
    {
        // Up to three dialogs lie on top of each other here: the maker, the specification picker
        // and the form for a new specification. They are closed from the top down, each one's end
        // awaited before the one beneath is used.
        click(button(screen, QStringLiteral("Create Batch No")));
        QPointer<QDialog> maker = opened(QStringLiteral("Batch Specifications"));
        ASSERT_TRUE(maker);
        picture(step + QStringLiteral("_batch_maker"), maker);
        click(button(maker, QStringLiteral("Select Batch Specification")));
        QPointer<QDialog> specs = opened(QStringLiteral("Select Batch Specification"));
        ASSERT_TRUE(specs);
        picture(step + QStringLiteral("_select_batch_specification"), specs);
        auto* list = specs->findChild<QListWidget*>();
        ASSERT_TRUE(list);
        // Looks the row up anew on each call, so no item pointer is kept while the list may be
        // refilled. The name may be just a part of the row's text; null means it is not listed.
        const auto listed = [&]() -> QListWidgetItem* {
            for (int i = 0; list && i < list->count(); ++i)
                if (list->item(i)->text().contains(spec))
                    return list->item(i);
            return nullptr;
        };
        // The walk asks for "Lot" first and "Serial" later, so a picker that lists only "Lot" by
        // then leads here the second time as well.
        if (!listed()) {
            click(button(specs, QStringLiteral("Add Batch Specification")));
            QPointer<QDialog> schema = opened(QStringLiteral("Add Batch Specifications"));
            ASSERT_TRUE(schema);
            auto* fieldName = schema->findChild<FormLineEdit*>()->lineEdit();
            click(fieldName);
            UserInput::type(spec, fieldName);
            picture(step + QStringLiteral("_add_batch_specifications"), schema);
            click(button(schema, QStringLiteral("Save")));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !schema || !schema->isVisible(); }, 10000));
            settle();
            // Closing the form has to lead back to the picker, still open; it is closed by its own
            // button below, whereas choosing a listed row is expected to close it by itself.
            ASSERT_TRUE(specs && specs->isVisible());
            // The new specification has its row in the maker already: the picker is closed.
            click(button(specs, QStringLiteral("Close")));
        } else {
            UserInput::click(list->viewport(), list->visualItemRect(listed()).center());
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !specs || !specs->isVisible(); }, 5000));
        settle();
        ASSERT_TRUE(maker);
        // The maker names each value field after its specification, so the name just chosen finds
        // the field. A null here means that the specification got no row.
        auto* value = maker->findChild<QLineEdit*>(spec);
        ASSERT_TRUE(value);
        click(value);
        UserInput::type(number, value);
        picture(step + QStringLiteral("_batch_maker_filled"), maker);
        // The list came with its first row: the maker grew to show it and its Okay whole.
        QWidget* okay = button(maker, QStringLiteral("Okay"));
        ASSERT_TRUE(okay);
        // The button's corner is translated into the maker's coordinates and its whole rectangle
        // must fit inside; one partly cut off at the lower edge fails. It is an EXPECT, so the
        // click below is still tried.
        EXPECT_TRUE(maker->rect().contains(QRect(okay->mapTo(maker, QPoint(0, 0)), okay->size())))
            << "Okay at " << okay->mapTo(maker, QPoint(0, 0)).y() << " in a maker " << maker->height() << " high";
        click(okay);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !maker || !maker->isVisible(); }, 5000));
        settle();
        // The button that read "Create Batch No" now carries the number as its text. Finding it
        // shows that the value got from the maker back to the document's line.
        ASSERT_TRUE(button(screen, number)) << "the batch button shows its number";
    }
    // Inventory Entry > Challan Entry(Inward): the supplier, the material, its first batch
    // numbered through the batch maker (a new specification "Lot" made on the way), submitted.
    void inwardWithFirstBatch()
    {
        AddDoc* screen = nullptr;
        openDocument(QStringLiteral("Challan Entry(Inward)"), QStringLiteral("11_inward"), screen);
        if (HasFatalFailure())
            return;
        // The supplier saved in the earlier step is found by the start of its name; the field must
        // then show the full name, which proves that Return picked a row and did not just leave
        // the typed text.
        click(screen->supplierField());
        QDialog* suppliers = opened(QStringLiteral("Select Supplier"));
        ASSERT_TRUE(suppliers);
        picture(QStringLiteral("11_select_supplier"), suppliers);
        type(QStringLiteral("Mill"));
        press(Qt::Key_Return);
        settle();
        ASSERT_EQ(screen->supplierField()->text(), QStringLiteral("Mill Metals"));
        addTheLine(screen, QStringLiteral("Steel"), QStringLiteral("11"));
        if (HasFatalFailure())
            return;

        // The first batch: no batch specification exists yet.
        numberTheBatch(screen, QStringLiteral("Lot"), QStringLiteral("RB-1"), QStringLiteral("12"));
        if (HasFatalFailure())
            return;

        // The number in a field's name is the line's index, so 0 is the document's only line.
        QLineEdit* quantity = screen->field(QStringLiteral("Quantity 0"));
        ASSERT_TRUE(quantity);
        retype(quantity, QStringLiteral("3"));
        // Five kilograms a rod: fifteen in the store.
        QLineEdit* measure = screen->field(QStringLiteral("Measure 0"));
        ASSERT_TRUE(measure);
        retype(measure, QStringLiteral("5"));
        picture(QStringLiteral("13_inward_filled"));
        submitDocument(screen, QStringLiteral("14_after_inward"));
    }
    // Submits the document screen and answers its question: the page beneath comes back.
    void submitDocument(AddDoc* screen, const QString& step)
    {
        // The screen may be deleted when it closes, which turns this pointer null. If no page is
        // current at that moment both sides are null and count as equal, so the wait goes on until
        // a real page is there.
        QPointer<AddDoc> shown = screen;
        click(screen->submitButton());
        QDialog* question = opened(QStringLiteral("Document"));
        ASSERT_TRUE(question) << topMessage().toStdString();
        click(button(question, QStringLiteral("Yes")));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            settle();
            return page() != shown;
        }, 10000)) << topMessage().toStdString();
        picture(step);
    }
    // Inventory Entry > New Batch: two brackets, their batch numbered through the batch maker,
    // the steel they take chosen from the rods' batch in "Select Batch", submitted.
    void productionBatch()
    {
        AddDoc* screen = nullptr;
        openDocument(QStringLiteral("New Batch"), QStringLiteral("18_new_batch"), screen);
        if (HasFatalFailure())
            return;
        addTheLine(screen, QStringLiteral("Bracket"), QStringLiteral("18"));
        if (HasFatalFailure())
            return;
        numberTheBatch(screen, QStringLiteral("Serial"), QStringLiteral("BR-1"), QStringLiteral("19"));
        if (HasFatalFailure())
            return;
        QLineEdit* quantity = screen->field(QStringLiteral("Quantity 0"));
        ASSERT_TRUE(quantity);
        retype(quantity, QStringLiteral("2"));

        // This selector is found only because the bracket was saved with a bill of material, which
        // ties this step to the component given when the product was added.
        auto* material = screen->findChild<BomBatchSelect*>();
        ASSERT_TRUE(material) << "the line shows its bill of material";
        click(material);
        QPointer<QDialog> select = opened(QStringLiteral("Select Batch"));
        ASSERT_TRUE(select);
        auto* batches = select->findChild<QListWidget*>(QStringLiteral("BatchList"));
        ASSERT_TRUE(batches);
        // The list may fill after the dialog opens, hence the wait. Exactly one batch is expected,
        // the rods received earlier; a second delivery added to the walk would need this count
        // changed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return batches->count() == 1; }, 5000));
        picture(QStringLiteral("20_select_batch"), select);
        UserInput::click(batches->viewport(), batches->visualItemRect(batches->item(0)).center());
        settle();
        picture(QStringLiteral("20_select_batch_chosen"), select);
        click(button(select, QStringLiteral("Done")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !select || !select->isVisible(); }, 5000));
        settle();
        // The chip shows which batch the steel comes from, so this checks that Done carried the
        // choice back to the line, and that nothing else was chosen.
        EXPECT_EQ(material->chipTexts(), QStringList{QStringLiteral("RB-1")});
        picture(QStringLiteral("21_new_batch_filled"));
        // The line is whole in its list, not scrolled sideways: its remove button in view, its
        // quantity box wide enough for a number.
        auto* lines = screen->findChild<QScrollArea*>(QStringLiteral("Lines"));
        auto* remove = screen->findChild<QToolButton*>(QStringLiteral("deleteRow"));
        ASSERT_TRUE(lines && remove);
        // Measured against the visible part of the list and not its full content: a button that
        // needs scrolling sideways lies beyond the viewport's right edge and fails, even though
        // the widget itself counts as shown.
        EXPECT_TRUE(lines->viewport()->rect().contains(
            QRect(remove->mapTo(lines->viewport(), QPoint(0, 0)), remove->size())))
            << "the remove button at " << remove->mapTo(lines->viewport(), QPoint(0, 0)).x() << " in a list "
            << lines->viewport()->width() << " wide";
        EXPECT_GE(screen->field(QStringLiteral("Quantity 0"))->width(), 80);
        submitDocument(screen, QStringLiteral("22_after_new_batch"));
        if (HasFatalFailure())
            return;
        // The new pieces' labels are offered at once, for the batch just made.
        QPointer<QDialog> print = opened(QStringLiteral("Print Label"));
        // Nothing is clicked to open this dialog and the batch number is not typed; both must come
        // from the submission itself. No printer is chosen either, which is why this step has to
        // follow the one that selects it.
        ASSERT_TRUE(print);
        auto* batch = print->findChild<QLineEdit*>(QStringLiteral("batchNumber"));
        ASSERT_TRUE(batch);
        EXPECT_EQ(batch->text(), QStringLiteral("BR-1"));
        printAndConfirm(print, QStringLiteral("22_after_bracket_labels"));
    }
    // The stage-move screen of the drawer entry `entry`: the customer chosen when the screen asks
    // for one, each code typed as a scanner types it (keys, then Return), saved and confirmed.
    void moveByScanner(const QString& group, const QString& entry, const QStringList& codes, const QString& step)
    {
        // One method serves the moves to finished goods, dispatch and return, which differ only in
        // their drawer entry, their codes and whether a customer is asked for.
        chooseInDrawer(group, entry);
        InventoryStatesView* screen = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            settle();
            // The view may be the page itself or lie somewhere inside it, so both are tried.
            screen = qobject_cast<InventoryStatesView*>(page());
            if (!screen)
                screen = page() ? page()->findChild<InventoryStatesView*>() : nullptr;
            return screen != nullptr;
        }, 10000)) << entry.toStdString();
        QPointer<InventoryStatesView> shown = screen;
        // Null on a screen that asks for no customer, in which case the block is skipped.
        // Otherwise the customer is set before any code is scanned.
        if (SelectCustomer* customer = screen->customerField()) {
            click(customer);
            QDialog* customers = opened(QStringLiteral("Select Customer"));
            ASSERT_TRUE(customers);
            picture(step + QStringLiteral("_select_customer"), customers);
            type(QStringLiteral("Asha"));
            press(Qt::Key_Return);
            settle();
            ASSERT_EQ(customer->text(), QStringLiteral("Asha Traders"));
        }
        click(screen->scanner());
        for (const QString& code : codes) {
            // Each code must add exactly one row before the next is typed: "BR-1-1" takes the
            // count from 0 to 1, "BR-1-2" from 1 to 2. A refused or repeated code leaves the count
            // as it was and times out, with the screen's message in the failure.
            const qsizetype before = screen->controller()->rows.size();
            UserInput::type(code, screen->scanner());
            UserInput::key(Qt::Key_Return, screen->scanner());
            ASSERT_TRUE(QTest::qWaitFor([&] {
                settle();
                return screen->controller()->rows.size() == before + 1;
            }, 10000)) << code.toStdString() << ": " << topMessage().toStdString();
        }
        picture(step);
        click(screen->saveButton());
        QDialog* question = opened(QStringLiteral("Inventory States"));
        ASSERT_TRUE(question) << topMessage().toStdString();
        picture(step + QStringLiteral("_question"), question);
        click(button(question, QStringLiteral("Yes")));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            settle();
            // The screen is finished when it is deleted or no longer visible, so a page that is
            // kept but covered by another also counts.
            return !shown || !shown->isVisible();
        }, 10000)) << topMessage().toStdString();
        picture(step + QStringLiteral("_saved"));
    }
    // Every register of the drawer's "Register" group, opened and pictured.
    void openTheRegisters()
    {
        int index = 0;
        // The order gives the pictures their numbers, starting from 1 with the inward challans.
        for (const char* title : {"Challan Register(Inward)", "Challan Register(Outward)", "Product Stock Register",
                                  "Product Register", "Supplier Register", "Customer Register"}) {
            const QString name = QString::fromUtf8(title);
            QWidget* before = page();
            chooseInDrawer(QStringLiteral("Register"), name);
            // Compared with the page current before the click, so every register has to bring a
            // page different from the last one, not just from the dashboard.
            ASSERT_TRUE(QTest::qWaitFor([&] {
                settle();
                return page() != before;
            }, 10000)) << name.toStdString();
            QString file = name.toLower();
            // Each run of characters other than a to z becomes one underscore: "Challan
            // Register(Inward)" turns into "challan_register_inward_", pictured as
            // "30_register_1_challan_register_inward_".
            file.replace(QRegularExpression(QStringLiteral("[^a-z]+")), QStringLiteral("_"));
            picture(QStringLiteral("30_register_%1_").arg(++index) + file);
            // A register may open with a dialog over it. It is pictured under the same number and
            // closed with Escape, because the next click in the drawer would otherwise land under
            // an open dialog and be reported.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                picture(QStringLiteral("30_register_%1_dialog").arg(index), modal);
                press(Qt::Key_Escape);
                settle();
            }
        }
    }
    // Settings > Printer: the test's CUPS queue chosen; then Inventory Entry > Print Labels for
    // the batch's pieces, confirmed.
    void printLabels(const QString& batchNo)
    {
        // The test's queue has to exist already, so the caller creates it before this step.
        chooseInDrawer({}, QStringLiteral("Settings"));
        ASSERT_TRUE(waitForRoute(AppRoutes::settings));
        clickSettingsTile(QStringLiteral("Printer"));
        QPointer<QDialog> devices = opened(QStringLiteral("Select Device"));
        ASSERT_TRUE(devices);
        picture(QStringLiteral("15_select_device"), devices);
        auto* printers = devices->findChild<QListWidget*>(QStringLiteral("printers"));
        ASSERT_TRUE(printers);
        QListWidgetItem* queue = nullptr;
        // The queue's name is matched between word boundaries, so a printer whose name merely
        // contains it inside a longer word is not taken, while other text around it in the row
        // does no harm.
        for (int i = 0; i < printers->count(); ++i)
            if (printers->item(i)->text().contains(
                    QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(CupsPrinter::queueName)))))
                queue = printers->item(i);
        ASSERT_TRUE(queue) << "the test queue is listed";
        UserInput::click(printers->viewport(), printers->visualItemRect(queue).center());
        // A click on the row is all it takes: the dialog has no further button to press here and
        // must close by itself.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !devices || !devices->isVisible(); }, 5000));
        settle();
        picture(QStringLiteral("15_settings_with_printer"));
        // The tile must show the chosen queue at once, without the settings page being opened
        // again.
        EXPECT_EQ(tileSubtitle(QStringLiteral("Printer")), QLatin1String(CupsPrinter::queueName));

        chooseInDrawer(QStringLiteral("Inventory Entry"), QStringLiteral("Print Labels"));
        QPointer<QDialog> print = opened(QStringLiteral("Print Label"));
        ASSERT_TRUE(print);
        auto* batch = print->findChild<QLineEdit*>(QStringLiteral("batchNumber"));
        ASSERT_TRUE(batch);
        // Opened from the drawer, the dialog gets its batch number typed in, unlike the one
        // offered after a new batch.
        click(batch);
        UserInput::type(batchNo, batch);
        picture(QStringLiteral("16_print_label"), print);
        printAndConfirm(print, QStringLiteral("17_after_printing"));
    }
    // "Print" in the open "Print Label" dialog, and Yes to the question: the dialog closes.
    void printAndConfirm(QPointer<QDialog> print, const QString& step)
    {
        // Shared by both ways to the label dialog. The pointer is guarded, so the wait at the end
        // holds whether the dialog is deleted or hidden after Yes; the "Labels" question must come
        // first, or the step fails with the message on screen.
        click(button(print, QStringLiteral("Print")));
        QDialog* question = opened(QStringLiteral("Labels"));
        ASSERT_TRUE(question) << topMessage().toStdString();
        click(button(question, QStringLiteral("Yes")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !print || !print->isVisible(); }, 10000));
        settle();
        picture(step);
    }
};

} // namespace

// Each step is followed by a check because a fatal failure inside it does not stop this body, and
// the later steps would then fail for want of its records.
TEST_P(FirstDayWalk, ANewCompanysFirstDay)
{
    registerTheCompany();
    if (HasFatalFailure())
        return;
    setDepartments();
    if (HasFatalFailure())
        return;
    // The material comes first: the sale product after it looks "Steel" up for its bill of
    // material.
    addProduct(QStringLiteral("Add Purchase Material"), QStringLiteral("Steel Rod"), QStringLiteral("Weight"), {});
    if (HasFatalFailure())
        return;
    addProduct(QStringLiteral("Add Sale Product"), QStringLiteral("Bracket"), QStringLiteral("Individual Units"),
               QStringLiteral("Steel"));
    if (HasFatalFailure())
        return;
    // One check covers both calls, so the customer is still tried when the supplier fails.
    addClient(QStringLiteral("Add Supplier"), QStringLiteral("Add Supplier"), QStringLiteral("Mill Metals"));
    addClient(QStringLiteral("Add Customer"), QStringLiteral("Add Customer"), QStringLiteral("Asha Traders"));
    if (HasFatalFailure())
        return;
    inwardWithFirstBatch();
    if (HasFatalFailure())
        return;
    // Created here because only the steps from here on print. It stays alive to the end of the
    // body, so the queue is still there when the new batch prints its own labels.
    const CupsPrinter cups;
    ASSERT_TRUE(cups.ready()) << cups.problem().toStdString();
    printLabels(QStringLiteral("RB-1"));
    if (HasFatalFailure())
        return;
    productionBatch();
    if (HasFatalFailure())
        return;
    // A piece's code is the batch number with a running number from 1, so two pieces of "BR-1"
    // give these two. Both go to finished goods, then both are dispatched, and the first alone
    // comes back.
    const QStringList brackets{QStringLiteral("BR-1-1"), QStringLiteral("BR-1-2")};
    moveByScanner(QStringLiteral("Manage Stock (Sale)"), QStringLiteral("Finished Goods"), brackets,
                  QStringLiteral("23_to_finished_goods"));
    if (HasFatalFailure())
        return;
    moveByScanner(QStringLiteral("Inventory Entry"), QStringLiteral("Challan Dispatch(Outward)"), brackets,
                  QStringLiteral("24_dispatch"));
    if (HasFatalFailure())
        return;
    moveByScanner(QStringLiteral("Inventory Entry"), QStringLiteral("Return"), {brackets.first()},
                  QStringLiteral("25_return"));
    if (HasFatalFailure())
        return;
    // Last, so that the registers open with the whole day's records behind them; no step follows,
    // so no check is needed after it.
    openTheRegisters();
}

// Runs the whole walk once for each size, the smaller one being where the drawer may hide behind
// its menu button. The names given here, "1366x768" and "800x600", use only letters and digits, as
// GoogleTest requires of a parameter's name.
INSTANTIATE_TEST_SUITE_P(AtBothSizes, FirstDayWalk, ::testing::Values(QSize(1366, 768), QSize(800, 600)),
                         [](const auto& size) {
                             return std::to_string(size.param.width()) + "x" + std::to_string(size.param.height());
                         });
