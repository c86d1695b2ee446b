/*
 * Builds the form that creates or edits a user, with a table of tick boxes for the rights, and
 * sends the result to the server. open makes an editor, whose getDialog gathers the module and
 * stage rows, ticks them from the edited user's rights and shows the window. Ticks write straight
 * into rows; on saving, _onClickAdd validates and asks, and updateUser has accessMap turn rows
 * back into a map. Whether user is set decides between creating and editing. The editor can be
 * destroyed during a co_await, so the coroutines test a QPointer before they touch it again.
 */
#include "create_user_dialog.h"

#include "app/connection/server_error_message.h"
#include "app/connection/sync_service.h"
#include "app/domain/inventory_stage_manager.h"
#include "app/connection/user_access.h"
#include "app/widgets/form_line_edit.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "app/domain/log_categories.h"

#include "platform/state/one_opening.h"
#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QDebug>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Matched by position: label i is shown for the ModuleKey of index i. A change to that enum needs
// the same change here, and there must be a label for each index, since at() does not allow one
// past the end.
const QStringList moduleLabels{QStringLiteral("product"),          QStringLiteral("inventory"),
                               QStringLiteral("settings"),         QStringLiteral("dashboard"),
                               QStringLiteral("client"),           QStringLiteral("stock Update"),
                               QStringLiteral("Sale Bulk Upadte"), QStringLiteral("Purchase Bulk Update")};

} // namespace

// The confirmation is compared with another field of the same object, so its check is bound
// through this; the other checks are static and see only their own text.
CreateUserDialog::CreateUserDialog()
    : name(&CreateUserDialog::nameValidation),
      phone(&CreateUserDialog::phoneNumberValidation),
      username(&CreateUserDialog::usernameValidation),
      password(&CreateUserDialog::passwordValidation),
      confirmPassword([this](const QString& text) { return confirmPasswordValidation(text); })
{
}

// nullopt accepts the text, a string is the message that refuses it; the other checks follow the
// same convention.
std::optional<QString> CreateUserDialog::nameValidation(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Please enter your name");
    return std::nullopt;
}

// Only emptiness is tested here; the digits-only rule sits on the line edit that getDialog builds.
std::optional<QString> CreateUserDialog::phoneNumberValidation(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Please enter your phone number");
    return std::nullopt;
}

std::optional<QString> CreateUserDialog::usernameValidation(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Please enter your username");
    if (text.size() < 5)
        return QStringLiteral("Username must be more than 5 letters");
    return std::nullopt;
}

std::optional<QString> CreateUserDialog::passwordValidation(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Please enter a password");
    if (text.size() < 8)
        return QStringLiteral("Must be more than 8 letters");
    return std::nullopt;
}

std::optional<QString> CreateUserDialog::confirmPasswordValidation(const QString& text) const
{
    if (text.isEmpty())
        return QStringLiteral("Please enter confirm password");
    if (text.size() < 8)
        return QStringLiteral("Must be more than 8 letters");
    // An exact comparison, case included, with the password as it stands when the check runs.
    if (text != password.text())
        return QStringLiteral("Password does not match");
    return std::nullopt;
}

// One row per ModuleKey, in enum order. The key is the enum's name, by which rights are looked up
// and saved; the label is only for display.
QList<ModuleAccessEntry> CreateUserDialog::moduleRows()
{
    QList<ModuleAccessEntry> out;
    for (int i = 0; i < enumCount<ModuleKey>(); ++i)
        out << ModuleAccessEntry{moduleLabels.at(i), {}, enumName(enumFromIndex<ModuleKey>(i))};
    return out;
}

QCoro::Task<QList<ModuleAccessEntry>> CreateUserDialog::stageRows()
{
    QList<ModuleAccessEntry> out;
    const InventoryStages stages;
    // An exception from either call leaves the coroutine, so the caller gets the purchase and sale
    // stages together or none at all.
    const QList<StageEntry> purchase = co_await stages.getCompanyPurchaseStages();
    const QList<StageEntry> sale = co_await stages.getCompanySaleStages();
    for (const QList<StageEntry>* list : {&purchase, &sale}) {
        for (const StageEntry& stage : *list)
            out << ModuleAccessEntry{stage.name, {}, enumName(stage.stage)};
    }
    co_return out;
}

// Finds the row by key and unpacks the number into its ticks: a value of 6 is 2 + 4, so Read and
// Update are ticked. Rows whose key is not in the map keep the flags they had, which are all off
// in freshly built rows.
void CreateUserDialog::applyAccess(QList<ModuleAccessEntry>& rows, const QMap<QString, int>& access)
{
    for (auto it = access.begin(); it != access.end(); ++it) {
        // A key without a row (a stage the company dropped) is ignored.
        for (ModuleAccessEntry& row : rows) {
            if (row.key == it.key()) {
                row.setBits(it.value());
                break;
            }
        }
    }
}

QMap<QString, int> CreateUserDialog::accessMap() const
{
    QMap<QString, int> access;
    // A right without a row (its department list cannot be read, or the company dropped the
    // stage) was not shown, so it cannot have been taken away: it stays as the user had it.
    if (user) {
        for (auto it = user->access.begin(); it != user->access.end(); ++it) {
            if (std::none_of(rows.begin(), rows.end(), [&](const ModuleAccessEntry& row) { return row.key == it.key(); }))
                access.insert(it.key(), it.value());
        }
    }
    for (const ModuleAccessEntry& row : rows) {
        // Rows that share a key are merged: bits 1 in one and 2 in another give 3. A key whose
        // rows are all unticked stays out of the map, which is how a right is taken away.
        if (row.bits() != 0)
            access[row.key] |= row.bits();
    }
    return access;
}

void CreateUserDialog::open(std::optional<UserInfo> user)
{
    // Clicks given while the store is busy (Create New User, a user's edit) open one editor.
    static rx::OneOpening opening;
    // The new editor has no parent until getDialog hands it to its window, which from then on owns
    // it.
    rx::runLogged(opening.open(
                      rx::Owner([] { return true; }),
                      [user = std::move(user)] { return (new CreateUserDialog())->getDialog(user); }, [] {}),
                  rx::LogError{lcAuth, "The user editor cannot be opened:"});
}

QCoro::Task<void> CreateUserDialog::getDialog(std::optional<UserInfo> edited)
{
    QPointer<CreateUserDialog> self = this;
    user = std::move(edited);
    // The module rows stand whatever the department lists hold.
    QList<ModuleAccessEntry> built = moduleRows();
    bool stagesShown = true;
    // A failure here costs only the stage rows. The editor still opens with the modules and a
    // notice, and accessMap keeps the rights that have no row.
    try {
        built << co_await stageRows();
    } catch (const std::exception& error) {
        qCWarning(lcAuth).noquote() << "The company's stages cannot be read:" << error.what();
        stagesShown = false;
    }
    if (!self)
        co_return;
    rows = built;
    if (user) {
        name.text.set(user->name);
        phone.text.set(user->contactNo);
        username.text.set(user->username);
        // Has to come before the table is built, because each tick box takes its first state from
        // rows.
        applyAccess(rows, user->access);
    }

    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    struct Entry {
        rx::FormField* field;
        QString label;
        bool hidden;
    };
    QList<Entry> entries{{&name, QStringLiteral("Name"), false},
                         {&phone, QStringLiteral("Phone Number"), false},
                         {&username, QStringLiteral("Username"), false}};
    // Passwords are asked for only when creating; _onClickAdd leaves the same two fields out of
    // its check when editing.
    if (creating())
        entries << Entry{&password, QStringLiteral("Password"), true}
                << Entry{&confirmPassword, QStringLiteral("Confirm Password"), true};
    QList<FormLineEdit*> fields;
    for (const Entry& entry : entries) {
        auto* field = new FormLineEdit(*entry.field, entry.label, body, FormLineEdit::Caption::label);
        field->setTextHidden(entry.hidden);
        column->addWidget(field);
        fields << field;
    }
    // Index 1 is the phone number, by its place in entries. The pattern also matches an empty
    // text, so phoneNumberValidation has to refuse that.
    fields.at(1)->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), fields.at(1)));
    auto* heading = new QLabel(QStringLiteral("Access Level"), body);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    if (!stagesShown) {
        auto* notice = new QLabel(stagesUnreadable, body);
        notice->setObjectName(QStringLiteral("stagesUnreadable"));
        notice->setWordWrap(true);
        column->addWidget(notice);
    }

    auto* matrix = new QTableWidget(int(rows.size()), 5, body);
    matrix->setObjectName(QStringLiteral("accessMatrix"));
    matrix->setHorizontalHeaderLabels({QStringLiteral("Module"), QStringLiteral("Create"), QStringLiteral("Read"),
                                       QStringLiteral("Update"), QStringLiteral("Delete")});
    matrix->verticalHeader()->hide();
    // At least 550 wide: the table scrolls sideways inside the dialog.
    matrix->setColumnWidth(0, 150);
    for (int c = 1; c < 5; ++c)
        matrix->setColumnWidth(c, 100);
    QWidget* window = QApplication::activeWindow();
    // Two fifths of the active window's height: 900 pixels give 360. Without an active window 600
    // is assumed, which gives 240.
    matrix->setFixedHeight(int((window ? window->height() : 600) * 0.4));
    for (int r = 0; r < rows.size(); ++r) {
        matrix->setItem(r, 0, new QTableWidgetItem(rows.at(r).label));
        // Column 0 holds the label, so flag f sits in column f + 1: flag 0 is Create in column 1,
        // flag 3 is Delete in column 4. The headers must keep the order of the bits in
        // ModuleAccessEntry.
        for (int f = 0; f < 4; ++f) {
            auto* tick = new QCheckBox(matrix);
            tick->setChecked(rows.at(r).flags[std::size_t(f)]);
            // The tick box remembers its row by number, so rows must not be reordered or shortened
            // while the table is up.
            connect(tick, &QCheckBox::toggled, this, [this, r, f](bool on) { rows[r].flags[std::size_t(f)] = on; });
            matrix->setCellWidget(r, f + 1, tick);
        }
    }
    column->addWidget(matrix);

    auto* cancel = GetViews::dialogButton(QStringLiteral("Cancel"), true);
    auto* save = GetViews::dialogButton(creating() ? QStringLiteral("Create") : QStringLiteral("Update"), false);
    save->setObjectName(QStringLiteral("saveUser"));
    // The caption is worked out from isLoading, so a failed save that clears the flag also brings
    // back Create or Update.
    const auto showBusy = [this, save] {
        save->setText(isLoading() ? QStringLiteral("Loading..")
                                  : (creating() ? QStringLiteral("Create") : QStringLiteral("Update")));
    };
    isLoading.listen(save, showBusy);
    // A modal window that is already up becomes the parent; otherwise it is the active window.
    QWidget* parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : window;
    m_dialog = new HkDialog(creating() ? QStringLiteral("Create User") : QStringLiteral("Update User"), body,
                            {cancel, save}, 500, 600, parent);
    // The window deletes itself on closing and, as the editor's parent from the next line on,
    // takes the editor with it. That frees the object made in open and turns the QPointers to it
    // null.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    setParent(m_dialog);
    connect(cancel, &QPushButton::clicked, m_dialog, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, [this] {
        // Clicks while a save is running are dropped.
        if (!isLoading())
            _onClickAdd();
    });
    m_dialog->resize(500, 600);
    m_dialog->open();
    fields.first()->setFocus();
}

void CreateUserDialog::_onClickAdd()
{
    QList<rx::FormField*> form{&name, &phone, &username};
    if (creating())
        form << &password << &confirmPassword;
    if (!rx::validateForm(form))
        return;
    // The question is answered later, when the editor may already be gone; a yes then does
    // nothing.
    QPointer<CreateUserDialog> self = this;
    GetViews::confirmationDialog(QStringLiteral("User"),
                                 creating() ? QStringLiteral("Do you want to create this user?")
                                            : QStringLiteral("Do you want to update this user?"),
                                 [self](bool yes) {
                                     if (yes && self)
                                         self->updateUser();
                                 });
}

QCoro::Task<void> CreateUserDialog::updateUser()
{
    QPointer<CreateUserDialog> self = this;
    isLoading.set(true);
    // All that the request needs is copied before the first co_await, since the fields go away
    // with the editor if it is closed while the server works.
    const QMap<QString, int> access = accessMap();
    // Texts go as typed; only the user name is lower-cased.
    const QString lowerName = username.text().toLower();
    const QString personName = name.text();
    const QString contact = phone.text();
    const QString secret = password.text();
    const QString confirmation = confirmPassword.text();
    try {
        if (creating()) {
            co_await SyncService::instance().createUser(personName, contact, lowerName, secret, confirmation, access);
        } else {
            const QString id = user->id;
            co_await SyncService::instance().updateUser(personName, contact, lowerName, id, access);
        }
    } catch (const std::exception& error) {
        qCInfo(lcAuth).noquote() << "The user was not saved:" << error.what();
        // With the editor gone there is no state to reset, and the error stays in the log only.
        if (!self)
            co_return;
        // The list keeps the stored values until the server's update event.
        isLoading.set(false);
        if (const std::optional<QString> message = ServerErrorMessage::firstFieldMessage(error))
            GetViews::showSnackBar(*message);
        co_return;
    }
    // Reached only when the server has accepted the change; after a failure the window stays open
    // with the typed texts.
    if (self && m_dialog)
        m_dialog->accept();
}
