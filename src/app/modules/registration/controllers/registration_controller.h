#pragma once

#include "app/domain/constants.h"
#include "platform/state/controller.h"
#include "platform/state/form_field.h"
#include "platform/state/observable.h"

#include <QCoroTask>
#include <QJsonObject>

#include <memory>

// The owner's sign-up: creates the owner's users record with every right and asks the server
// to send the verification e-mail.
class RegistrationController : public rx::Controller, public std::enable_shared_from_this<RegistrationController> {
public:
    RegistrationController();

    rx::FormField name;
    rx::FormField email;
    rx::FormField phone;
    rx::FormField password;
    rx::FormField confirmPassword;
    const UserTypes role = UserTypes::admin;
    rx::Rx<bool> isLoading{false};

    QCoro::Task<void> register_();

    static std::optional<QString> nameValidation(const QString& text);
    static std::optional<QString> emailValidation(const QString& text);
    static std::optional<QString> phoneValidation(const QString& text);
    static std::optional<QString> validatePassword(const QString& text);
    std::optional<QString> confirmPasswordValidation(const QString& text) const;

    // The owner's record as the sign-up sends it, from the trimmed texts.
    QJsonObject ownerRecord(const QString& now) const;
    // The message of the first trimmed text that is refused, none when all pass.
    std::optional<QString> trimmedRefusal() const;
};
