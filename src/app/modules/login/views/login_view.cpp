/*
 * Shows the sign-in page as a stack of three states: waiting, logged in, and the form.
 * Construction builds the first two and starts restoring a stored sign-in; the answer comes back
 * through showRestored(), which builds the form only when it is needed. From then on the form's
 * controller holds the field values and the busy flag, and the view follows that flag. Widths
 * depend on the window, so they are set when the form is built and again on every resize.
 */
#include "login_view.h"

#include "app/connection/server_db_sync.h"
#include "app/modules/login/controllers/login_controller.h"
#include "app/domain/app_routes.h"
#include "app/connection/auth_manager.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/form_line_edit.h"
#include "app/widgets/plain_app_bar.h"
#include "platform/navigation/navigator.h"
#include "platform/sql/store_problem.h"
#include "platform/state/registry.h"
#include "app/widgets/get_views.h"
#include "app/domain/log_categories.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The restore outlives the page when it navigates away; the page is only shown its answer.
QCoro::Task<void> restore(QPointer<LoginView> view)
{
    // Stays false if the restore throws, so a failure leads to the form just as a missing sign-in
    // does.
    bool restored = false;
    try {
        restored = co_await AuthManager().checkIsLogIn();
    } catch (const std::exception& error) {
        // An unreadable stored sign-in: the form lets the user sign in again. A store that
        // cannot serve is named, or the form would only ever answer with a refused password.
        qCWarning(lcAuth).noquote() << "The stored sign-in cannot be restored:" << error.what();
        if (const std::optional<QString> storeProblem = sql::storeProblem(error))
            GetViews::showSnackBar(*storeProblem);
    }
    if (restored) {
        nav::Navigator::instance().offAllNamed(AppRoutes::dashboard);
        ServerDBSync::instance().startListening();
    }
    // Navigating away may have destroyed the page by now, so the guarded pointer decides whether
    // there is still something to update.
    if (view)
        view->showRestored(restored);
}

// The label has no parent yet; the layout it is added to gives it one.
QLabel* boldLabel(const QString& text, int pixelSize)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

LoginView::LoginView(QWidget* parent)
    : QWidget(parent), m_states(new QStackedLayout), m_waitText(new QLabel), m_loggedIn(new QLabel)
{
    setObjectName(QStringLiteral("Login"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PlainAppBar(QStringLiteral("Login"), this));
    // The stack takes all the height left below the app bar.
    column->addLayout(m_states, 1);

    auto* waiting = new QWidget(this);
    auto* waitColumn = new QVBoxLayout(waiting);
    waitColumn->addStretch();
    auto* spinner = new BusyIndicator(waiting);
    spinner->setFixedSize(60, 60);
    spinner->setStyleSheet(QStringLiteral("color: black;"));
    waitColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    m_waitText->setText(QStringLiteral("Please Wait"));
    m_waitText->setAlignment(Qt::AlignCenter);
    waitColumn->addWidget(m_waitText);
    waitColumn->addStretch();
    m_states->addWidget(waiting);

    m_loggedIn->setText(QStringLiteral("Logged In"));
    m_loggedIn->setAlignment(Qt::AlignCenter);
    m_states->addWidget(m_loggedIn);

    // Must stay last: the coroutine runs at once up to its first real wait, and if the answer is
    // there already, showRestored() is called inside this constructor and needs the stack and its
    // pages.
    restore(this);
}

void LoginView::showRestored(bool restored)
{
    if (restored) {
        m_states->setCurrentWidget(m_loggedIn);
        return;
    }
    // Built once and reused, so a repeated call keeps what was typed and connects nothing twice.
    if (!m_form) {
        m_form = buildForm();
        m_states->addWidget(m_form);
        // The page has its size by now and no resize need follow, so the new fields are fitted
        // here.
        fitWidth();
    }
    m_states->setCurrentWidget(m_form);
    m_userName->setFocus();
}

bool LoginView::formShown() const
{
    // The null test covers the time before the form is built.
    return m_form && m_states->currentWidget() == m_form;
}

// Gives "Logged In" after a successful restore, an empty string while the form is shown, and
// "Please Wait" before the answer.
QString LoginView::stateText() const
{
    if (m_states->currentWidget() == m_loggedIn)
        return m_loggedIn->text();
    return formShown() ? QString() : m_waitText->text();
}

QWidget* LoginView::buildForm()
{
    // The controller is made with the first form, so a restored start checks for no update.
    m_controller = rx::Registry::instance().find<LoginController>();
    auto* form = new QWidget(this);
    auto* outer = new QVBoxLayout(form);
    outer->addStretch();
    outer->addWidget(boldLabel(QStringLiteral("Tarn"), 28));
    outer->addSpacing(16);
    m_userName = new FormLineEdit(m_controller->userName, QStringLiteral("Email/Username"), form);
    m_password = new FormLineEdit(m_controller->password, QStringLiteral("Password"), form);
    m_password->setTextHidden(true);
    for (FormLineEdit* field : {m_userName, m_password})
        outer->addWidget(field, 0, Qt::AlignHCenter);
    m_login = new QPushButton(QStringLiteral("Log In"), form);
    m_loginSpinner = new BusyIndicator(m_login);
    m_loginSpinner->setFixedSize(30, 30);
    // A layout on the button itself centres the spinner where the text was.
    auto* inButton = new QHBoxLayout(m_login);
    inButton->setContentsMargins(0, 0, 0, 0);
    inButton->addWidget(m_loginSpinner, 0, Qt::AlignCenter);
    m_register = new QPushButton(QStringLiteral("Register"), form);
    m_register->setProperty("outlined", true);
    m_buttonRow = new QWidget(form);
    auto* row = new QHBoxLayout(m_buttonRow);
    row->setContentsMargins(0, 8, 0, 0);
    row->addStretch();
    row->addWidget(m_login);
    row->addSpacing(16);
    row->addWidget(m_register);
    row->addStretch();
    outer->addWidget(m_buttonRow);
    outer->addStretch();
    for (QPushButton* button : {m_login, m_register}) {
        button->setMinimumSize(120, 40);
        button->setAutoDefault(false);
    }

    // The lambda shares ownership of the controller. The button and the password field use the
    // same one, so both go through login() and its checks.
    const auto submit = [controller = m_controller] { controller->login(); };
    m_password->setOnSubmit(submit);
    connect(m_login, &QPushButton::clicked, this, submit);
    connect(m_register, &QPushButton::clicked, this,
            [] { nav::Navigator::instance().toNamed(AppRoutes::registration); });
    m_controller->isLoading.listen(this, [this] { showBusy(m_controller->isLoading()); });
    // Called once directly too, so the spinner is hidden from the start, or shown if the
    // controller is already busy.
    showBusy(m_controller->isLoading());
    return form;
}

void LoginView::showBusy(bool busy)
{
    // The busy button keeps its place and ignores presses (login() checks the flag too).
    m_login->setText(busy ? QString() : QStringLiteral("Log In"));
    m_login->setProperty("busy", busy);
    m_loginSpinner->setVisible(busy);
}

void LoginView::fitWidth()
{
    // Resizes also arrive while the page is still waiting, when there are no fields to fit.
    if (!m_form)
        return;
    // A width of 600 still counts as narrow and gives fields of 300; from 601 they are 400.
    const bool wide = width() > 600;
    for (FormLineEdit* field : {m_userName, m_password})
        field->setFixedWidth(wide ? 400 : 300);
    // Narrow windows spread the buttons evenly.
    auto* row = static_cast<QHBoxLayout*>(m_buttonRow->layout());
    // The cast relies on buildForm() giving this row a QHBoxLayout. At zero spacing the buttons
    // are parted by the fixed 16 pixels added there.
    row->setSpacing(wide ? 0 : 24);
}

void LoginView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitWidth();
}
