/*
 * A widget that builds on a form, a role box and a register button, handing those inputs out
 * through accessors while the form container and the spinner stay private.
 */
#pragma once

#include <QWidget>

#include <memory>

class FormLineEdit;
class QComboBox;
class QPushButton;
class RegistrationController;

// The page of "/registration": the owner's sign-up form.
class RegistrationView : public QWidget {
    Q_OBJECT
public:
    explicit RegistrationView(QWidget* parent = nullptr);

    // The list is returned by value, but its pointers lead to the view's own fields.
    QList<FormLineEdit*> fields() const { return m_fields; }
    QComboBox* roleBox() const { return m_role; }
    QPushButton* registerButton() const { return m_register; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::shared_ptr<RegistrationController> m_controller;
    QWidget* m_form;
    QList<FormLineEdit*> m_fields;
    QComboBox* m_role;
    QPushButton* m_register;
    QWidget* m_spinner;
};
