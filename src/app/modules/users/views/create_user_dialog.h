#pragma once

#include "app/modules/users/views/module_access_entry.h"
#include "app/utils/account/user_info.h"
#include "platform/state/form_field.h"
#include "platform/state/observable.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <optional>

#include "app/widgets/hk_dialog.h"

// The user editor, one object per opening: creates a user of the owner's company or changes
// one, with a matrix of rights per module and per company stage.
class CreateUserDialog : public QObject {
    Q_OBJECT
public:
    CreateUserDialog();

    static inline const QString stagesUnreadable =
        QStringLiteral("The departments cannot be read: the user's department rights stay as they are");

    rx::FormField name;
    rx::FormField phone;
    rx::FormField username;
    rx::FormField password;
    rx::FormField confirmPassword;
    rx::Rx<bool> isLoading{false};
    std::optional<UserInfo> user;
    QList<ModuleAccessEntry> rows;

    // Makes an editor and opens it for `user` (none creates); returns at once.
    static void open(std::optional<UserInfo> user);
    // Builds the matrix, fills the form and opens the dialog; completes once it is open.
    QCoro::Task<void> getDialog(std::optional<UserInfo> user);
    // Validates, then asks for confirmation; "Yes" saves.
    void _onClickAdd();
    QCoro::Task<void> updateUser();

    // The rights map of the ticked flags (an unticked row has no entry), with the edited user's
    // rights that have no row kept as they are.
    QMap<QString, int> accessMap() const;
    // The matrix rows of the modules and of the company's stages, all unticked; the stage rows
    // fail when a department list cannot be read.
    static QList<ModuleAccessEntry> moduleRows();
    static QCoro::Task<QList<ModuleAccessEntry>> stageRows();
    static void applyAccess(QList<ModuleAccessEntry>& rows, const QMap<QString, int>& access);

    static std::optional<QString> nameValidation(const QString& text);
    static std::optional<QString> phoneNumberValidation(const QString& text);
    static std::optional<QString> usernameValidation(const QString& text);
    static std::optional<QString> passwordValidation(const QString& text);
    std::optional<QString> confirmPasswordValidation(const QString& text) const;

    HkDialog* dialog() const { return m_dialog; }

private:
    bool creating() const { return !user.has_value(); }
    QPointer<HkDialog> m_dialog;
};
