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
    FormLineEdit(rx::FormField& field, const QString& hint, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    QString errorText() const;
    void setTextHidden(bool hidden);
    void setOnSubmit(std::function<void()> submit) { m_submit = std::move(submit); }

private:
    QLineEdit* m_edit;
    QLabel* m_error;
    std::function<void()> m_submit;
};
