/*
 * Ties a line edit to a form field held by reference, so the field must outlive the widget. Typing
 * writes to the field, changes of the field write back to the edit, and the field's error fills
 * the label below.
 */
#include "form_line_edit.h"

#include "app/widgets/focus_next.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

FormLineEdit::FormLineEdit(rx::FormField& field, const QString& caption, QWidget* parent, Caption kind)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_error(new QLabel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    if (kind == Caption::label) {
        m_label = new QLabel(caption, this);
        m_label->setObjectName(QStringLiteral("fieldLabel"));
        m_label->setBuddy(m_edit);
        column->addWidget(m_label);
    } else {
        m_edit->setPlaceholderText(caption);
    }
    m_edit->setAccessibleName(caption);
    m_edit->setMinimumHeight(36);
    m_edit->setText(field.text());
    column->addWidget(m_edit);
    m_error->setObjectName(QStringLiteral("fieldError"));
    m_error->setWordWrap(true);
    m_error->setVisible(false);
    column->addWidget(m_error);
    setFocusProxy(m_edit);

    // textEdited reports only the user's typing, not setText, so the write-back below does not
    // return here as a new edit.
    connect(m_edit, &QLineEdit::textEdited, this, [&field](const QString& text) { field.text.set(text); });
    field.text.listen(this, [this, &field] {
        // While the user types the texts are already equal; setting the same text again would
        // throw the cursor to the end.
        if (m_edit->text() != field.text())
            m_edit->setText(field.text());
    });
    const auto showError = [this, &field] {
        m_error->setText(field.error().value_or(QString()));
        m_error->setVisible(field.error().has_value());
    };
    field.error.listen(this, showError);
    // Shows an error the field already holds when the widget is built.
    showError();
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        // Read at each press, so setOnSubmit may be called after construction.
        if (m_submit)
            m_submit();
        else
            focusNext(m_edit);
    });
}

QString FormLineEdit::errorText() const
{
    // A label counts as visible only when its parents are shown too, so an error reads as empty
    // until the form is on screen.
    return m_error->isVisible() ? m_error->text() : QString();
}

void FormLineEdit::setTextHidden(bool hidden)
{
    m_edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
}
