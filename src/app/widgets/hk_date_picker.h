#pragma once

#include "platform/state/observable.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;

// A date field "dd-MM-yyyy" with a calendar button. A typed date keeps the hour and minute of
// the date it replaces; a date picked in the calendar is at midnight. The field follows the
// date: a date set from elsewhere (a range choice) is shown at once.
class HKDatePicker : public QWidget {
    Q_OBJECT
public:
    // Given the date-time the text stands for, with its time of day.
    using Validator = std::function<std::optional<QString>(const QDateTime&)>;

    HKDatePicker(const QString& label, std::function<void(const QDateTime&)> onChanged, rx::Rx<QDateTime>& date,
                 Validator validator = {}, QWidget* parent = nullptr);

    // The error shown under the field, none when the text is accepted.
    std::optional<QString> validate();
    QLineEdit* field() const { return m_field; }
    QToolButton* calendarButton() const { return m_calendar; }
    QString errorText() const;

    // The date of a calendar pick: midnight of `day`.
    void pick(const QDate& day);

private:
    // The typed date, or none when the text is no real date in the pattern.
    std::optional<QDateTime> check(const QString& text) const;
    void textEdited(const QString& text);
    void openCalendar();
    void follow();

    std::function<void(const QDateTime&)> m_onChanged;
    rx::Rx<QDateTime>& m_date;
    Validator m_validator;
    QLineEdit* m_field;
    QToolButton* m_calendar;
    QLabel* m_error;
};
