/*
 * Keeps a masked text field and a shared observable date in step, in both directions. Typed text
 * goes through check; a real date is written to the observable and handed to the callback, and a
 * calendar pick does the same with midnight. A date set elsewhere comes back through follow, which
 * rewrites the text only when the day differs. After construction, validate alone decides what the
 * error label shows.
 */
#include "hk_date_picker.h"

#include "app/widgets/day_picker.h"

#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString pattern = QStringLiteral("dd-MM-yyyy");
}

HKDatePicker::HKDatePicker(const QString& label, std::function<void(const QDateTime&)> onChanged,
                           rx::Rx<QDateTime>& date, Validator validator, QWidget* parent)
    : QWidget(parent),
      m_onChanged(std::move(onChanged)),
      m_date(date),
      m_validator(std::move(validator)),
      m_field(new QLineEdit(this)),
      m_calendar(new QToolButton(this)),
      m_error(new QLabel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(label, this);
    column->addWidget(caption);
    auto* row = new QHBoxLayout();
    m_calendar->setText(QStringLiteral("⊞"));
    m_calendar->setToolTip(QStringLiteral("Calendar"));
    // Typed dates need no calendar: Enter and Tab go from the field straight on to the next one.
    m_calendar->setFocusPolicy(Qt::ClickFocus);
    row->addWidget(m_calendar);
    // Digits only; the dashes come from the mask.
    m_field->setInputMask(QStringLiteral("00-00-0000;_"));
    m_field->setText(date().date().toString(pattern));
    row->addWidget(m_field, 1);
    column->addLayout(row);
    m_error->setStyleSheet(QStringLiteral("color: #d32f2f;"));
    m_error->hide();
    column->addWidget(m_error);
    connect(m_field, &QLineEdit::textEdited, this, &HKDatePicker::textEdited);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    connect(m_calendar, &QToolButton::clicked, this, &HKDatePicker::openCalendar);
    // The date is kept by reference, so the observable must outlive this widget.
    date.listen(this, [this] { follow(); });
}

void HKDatePicker::follow()
{
    // A typed or picked day is already the text; only a day set from elsewhere rewrites it.
    const QDate day = m_date().date();
    // Only days are compared: a change from 09:30 to 17:00 on the same day leaves the text alone.
    if (QDate::fromString(m_field->text(), pattern) == day)
        return;
    m_field->setText(day.toString(pattern));
    validate();
}

std::optional<QDateTime> HKDatePicker::check(const QString& text) const
{
    const QDate day = QDate::fromString(text, pattern);
    // Qt refuses 31-02 and unfinished years; writing back catches any other mismatch.
    if (!day.isValid() || day.toString(pattern) != text)
        return std::nullopt;
    // Seconds are dropped: typing 05-03-2024 over 01-03-2024 14:45:30 gives 05-03-2024 14:45:00.
    const QTime kept = m_date().time();
    return QDateTime(day, QTime(kept.hour(), kept.minute()));
}

void HKDatePicker::textEdited(const QString& text)
{
    if (const auto typed = check(text)) {
        // The validator has no say here: a real date it rejects is still stored and reported, with
        // the error shown.
        m_date.set(*typed);
        if (m_onChanged)
            m_onChanged(*typed);
    }
    validate();
}

std::optional<QString> HKDatePicker::validate()
{
    const QString text = m_field->text();
    std::optional<QString> error;
    // QLineEdit leaves the mask's blanks out of text(), so an empty field reads as its two dashes.
    if (text == QStringLiteral("--"))
        error = QStringLiteral("Please enter a date");
    else if (!check(text))
        error = QStringLiteral("Please enter a valid date");
    else if (m_validator)
        error = m_validator(*check(text));
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    return error;
}

QString HKDatePicker::errorText() const
{
    // isVisible is also false while a parent is hidden, so an error is reported only once the
    // picker is shown.
    return m_error->isVisible() ? m_error->text() : QString();
}

void HKDatePicker::pick(const QDate& day)
{
    const QDateTime picked(day, QTime(0, 0));
    m_date.set(picked);
    if (m_onChanged)
        m_onChanged(picked);
    m_field->setText(day.toString(pattern));
    validate();
}

void HKDatePicker::openCalendar()
{
    // The calendar may answer after this picker is destroyed; the guarded pointer then drops the
    // pick.
    openDayPicker(this, m_date().date(), [self = QPointer<HKDatePicker>(this)](const QDate& day) {
        if (self)
            self->pick(day);
    });
}
