#pragma once

#include <QWidget>

#include <memory>

class FormLineEdit;
class LoginController;
class QLabel;
class QPushButton;
class QStackedLayout;

// The page of "/login": a spinner while a stored sign-in is restored, then either the
// restore's leaving note or the sign-in form.
class LoginView : public QWidget {
    Q_OBJECT
public:
    explicit LoginView(QWidget* parent = nullptr);

    // Shown once the restore has answered: the form for false, "Logged In" for true.
    void showRestored(bool restored);
    bool formShown() const;
    QString stateText() const;

    FormLineEdit* userNameField() const { return m_userName; }
    FormLineEdit* passwordField() const { return m_password; }
    QPushButton* loginButton() const { return m_login; }
    QPushButton* registerButton() const { return m_register; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildForm();
    void fitWidth();
    void showBusy(bool busy);

    QStackedLayout* m_states;
    QLabel* m_waitText;
    QLabel* m_loggedIn;
    QWidget* m_form = nullptr;
    std::shared_ptr<LoginController> m_controller;
    FormLineEdit* m_userName = nullptr;
    FormLineEdit* m_password = nullptr;
    QPushButton* m_login = nullptr;
    QPushButton* m_register = nullptr;
    QWidget* m_buttonRow = nullptr;
    QWidget* m_loginSpinner = nullptr;
};
