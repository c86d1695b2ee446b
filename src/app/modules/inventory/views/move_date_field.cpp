/*
 * Shows one shared MoveDate as a typed day, a time button and a message. Input never changes the
 * date directly: typing, the day picker and the time dialog each call a handler, then the widget
 * reads the date back and asks the problem handler for the message. All four handlers must be set,
 * as they are called unchecked, and the MoveDate must outlive the widget, which keeps only a
 * reference.
 */
#include "move_date_field.h"

#include "app/domain/date_time_text.h"
#include "app/modules/inventory/controllers/move_date.h"
#include "app/widgets/day_picker.h"
#include "app/widgets/get_views.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

MoveDateField::MoveDateField(MoveDate& date, Handlers handlers, QWidget* parent)
    : QWidget(parent),
      m_date(date),
      m_handlers(std::move(handlers)),
      m_field(new QLineEdit(this)),
      m_calendar(new QToolButton(this)),
      m_time(new QToolButton(this)),
      m_error(new QLabel(this))
{
    setObjectName(QStringLiteral("Date"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(QStringLiteral("Date"), this));
    auto* row = new QHBoxLayout();
    m_calendar->setText(QStringLiteral("⊞"));
    m_calendar->setToolTip(QStringLiteral("Calendar"));
    row->addWidget(m_calendar);
    // Digits only; the dashes come from the mask.
    m_field->setObjectName(QStringLiteral("dateText"));
    // Each 0 takes an optional digit, so a half-typed day is accepted here, and judging it is left
    // to the problem handler. An untouched field reads "--", which the edit handler below turns
    // into an empty text.
    m_field->setInputMask(QStringLiteral("00-00-0000;_"));
    m_field->setInputMethodHints(Qt::ImhDate);
    row->addWidget(m_field, 1);
    m_time->setObjectName(QStringLiteral("dateTime"));
    m_time->setToolTip(QStringLiteral("Time"));
    row->addWidget(m_time);
    column->addLayout(row);
    m_error->setObjectName(QStringLiteral("fieldError"));
    m_error->hide();
    column->addWidget(m_error);
    // textEdited fires for the user's edits only, so the setText in refresh() does not come back
    // here as typing.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        // An unfinished mask reads "1-0-": the field's text without the blanks is what was typed.
        m_handlers.typed(text == QStringLiteral("--") ? QString() : text);
        // Only the time and the message are renewed; a full refresh() would set the text again and
        // move the cursor while the user types.
        m_time->setText(DateTimeText::clockTime(m_date.value()));
        showProblem();
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    connect(m_calendar, &QToolButton::clicked, this, &MoveDateField::openCalendar);
    connect(m_time, &QToolButton::clicked, this, &MoveDateField::openClock);
    refresh();
}

void MoveDateField::refresh()
{
    m_field->setText(m_date.text);
    m_time->setText(DateTimeText::clockTime(m_date.value()));
    showProblem();
}

QString MoveDateField::errorText() const
{
    // isVisible() also needs the parents to be shown, so this is empty until the screen itself is
    // visible.
    return m_error->isVisible() ? m_error->text() : QString();
}

void MoveDateField::showProblem()
{
    const std::optional<QString> problem = m_handlers.problem();
    m_error->setText(problem.value_or(QString()));
    m_error->setVisible(problem.has_value());
}

void MoveDateField::openCalendar()
{
    // The day arrives later through a callback, so the field is held weakly and checked before
    // use.
    openDayPicker(this, m_date.value().date(), [self = QPointer<MoveDateField>(this)](const QDate& day) {
        if (!self)
            return;
        self->m_handlers.pickedDay(day);
        self->refresh();
    });
}

void MoveDateField::openClock()
{
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Select time"));
    auto* layout = new QVBoxLayout(dialog);
    auto* clock = new QTimeEdit(m_date.value().time(), dialog);
    // The field shows a 12-hour clock; the picker says which half of the day.
    clock->setDisplayFormat(QStringLiteral("hh:mm AP"));
    layout->addWidget(clock);
    QPushButton* ok = GetViews::dialogButton(QStringLiteral("OK"), false);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    // The dialog is a child of this field and the context of the connection, so the captured
    // pointers are alive whenever this runs.
    connect(ok, &QPushButton::clicked, dialog, [this, dialog, clock] {
        m_handlers.pickedTime(clock->time().hour(), clock->time().minute());
        refresh();
        dialog->accept();
    });
    dialog->open();
}
