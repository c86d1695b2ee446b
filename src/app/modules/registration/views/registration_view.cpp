/*
 * Lays out the sign-up form over the controller found in the registry. Each text line is bound to
 * one of the controller's form fields, so the page passes no text itself. The button and the last
 * field's submit both start register_(), and isLoading comes back to swap the button's caption for
 * a spinner.
 */
#include "registration_view.h"

#include "app/modules/registration/controllers/registration_controller.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/form_line_edit.h"
#include "app/widgets/plain_app_bar.h"
#include "platform/state/registry.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The lookup happens during construction, so the controller must be registered before the view is
// made, as RegistrationBinding::dependencies() does.
RegistrationView::RegistrationView(QWidget* parent)
    : QWidget(parent), m_controller(rx::Registry::instance().find<RegistrationController>()), m_form(new QWidget(this))
{
    setObjectName(QStringLiteral("Registration"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PlainAppBar(QStringLiteral("Registration View"), this));
    column->addStretch();
    column->addWidget(m_form, 0, Qt::AlignHCenter);
    column->addStretch();

    auto* form = new QVBoxLayout(m_form);
    auto* heading = new QLabel(QStringLiteral("Registration"), m_form);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPixelSize(24);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignCenter);
    form->addWidget(heading);

    // Every sign-up makes an owner: the role shows admin and cannot be changed.
    m_role = new QComboBox(m_form);
    m_role->setAccessibleName(QStringLiteral("User Role"));
    m_role->setPlaceholderText(QStringLiteral("User Role"));
    // The names must follow the order of UserTypes, because the role's enumIndex() picks the item
    // by position.
    m_role->addItems({QStringLiteral("Admin"), QStringLiteral("Storekeeper"), QStringLiteral("Salesperson"),
                      QStringLiteral("Worker"), QString()});
    m_role->setCurrentIndex(enumIndex(m_controller->role));
    m_role->setEnabled(false);
    form->addWidget(m_role);

    struct Entry {
        rx::FormField* field;
        QString label;
        bool hidden;
    };
    // The order here fixes the positions in m_fields that later code relies on: 0 name, 1 email, 2
    // phone, 3 and 4 the passwords. A field put in between would shift the input hints below, and
    // a new last one would take over the submit.
    for (const Entry& entry : {Entry{&m_controller->name, QStringLiteral("Person Name"), false},
                               Entry{&m_controller->email, QStringLiteral("Email"), false},
                               Entry{&m_controller->phone, QStringLiteral("Phone Number"), false},
                               Entry{&m_controller->password, QStringLiteral("Password"), true},
                               Entry{&m_controller->confirmPassword, QStringLiteral("Confirm Password"), true}}) {
        auto* field = new FormLineEdit(*entry.field, entry.label, m_form, FormLineEdit::Caption::label);
        field->setTextHidden(entry.hidden);
        form->addWidget(field);
        m_fields << field;
    }
    // Hints shape an on-screen keyboard but do not check the text; the controller's validators do
    // that.
    m_fields.at(1)->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_fields.at(2)->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    for (FormLineEdit* secret : {m_fields.at(3), m_fields.at(4)})
        secret->lineEdit()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);

    m_register = new QPushButton(QStringLiteral("Register"), m_form);
    m_register->setAutoDefault(false);
    m_register->setMinimumHeight(40);
    m_register->setStyleSheet(QStringLiteral("QPushButton { background: black; color: white; border-radius: 3px; }"));
    m_spinner = new BusyIndicator(m_register);
    // The spinner sits in a layout inside the button, in the middle where the caption is drawn, so
    // showBusy blanks the caption while it turns.
    auto* inButton = new QHBoxLayout(m_register);
    inButton->setContentsMargins(0, 0, 0, 0);
    inButton->addWidget(m_spinner, 0, Qt::AlignCenter);
    form->addWidget(m_register);

    // The lambda owns a share of the controller, so it stays valid as long as the connections do.
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle.
    const auto submit = [controller = m_controller] { controller->register_(); };
    m_fields.last()->setOnSubmit(submit);
    connect(m_register, &QPushButton::clicked, this, submit);
    // The button stays enabled while busy; further clicks end at the isLoading check in
    // register_().
    const auto showBusy = [this] {
        m_register->setText(m_controller->isLoading() ? QString() : QStringLiteral("Register"));
        m_spinner->setVisible(m_controller->isLoading());
    };
    m_controller->isLoading.listen(this, showBusy);
    // Sets the first state, which also hides the spinner when nothing is running.
    showBusy();
}

void RegistrationView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The step lies above 600: a width of 600 gives a form of 350, and 601 gives 400.
    m_form->setFixedWidth(width() > 600 ? 400 : 350);
}

void RegistrationView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each show puts the cursor back in the name field, also when the page is returned to.
    m_fields.first()->setFocus();
}
