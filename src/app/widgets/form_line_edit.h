#pragma once

#include "platform/state/form_field.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

// A form's text field bound to its state: the hint or label, the text both ways and the
// message of the last validation in red under it. Enter moves the focus to the next field, or
// submits the form where `onSubmit` is set.
class FormLineEdit : public QWidget {
    Q_OBJECT
public:
    // A hint shows in the empty field and goes with the first letter; a label stands above the
    // field and stays, so a filled form still says what each field holds.
    enum class Caption { hint, label };

    FormLineEdit(rx::FormField& field, const QString& caption, QWidget* parent = nullptr,
                 Caption kind = Caption::hint);

    QLineEdit* lineEdit() const { return m_edit; }
    // The label above the field; null for a hint.
    QLabel* label() const { return m_label; }
    QString errorText() const;
    void setTextHidden(bool hidden);
    void setOnSubmit(std::function<void()> submit) { m_submit = std::move(submit); }

private:
    QLineEdit* m_edit;
    QLabel* m_label = nullptr;
    QLabel* m_error;
    std::function<void()> m_submit;
};
