#pragma once

#include <QDate>
#include <QDialog>

#include <functional>

class QCalendarWidget;
class QLabel;
class QPushButton;

// A range of days picked on one calendar: the first day chosen starts the range, the next one
// ends it (a day before the start starts the range anew). "Okay" accepts the range; "Cancel"
// or Escape changes nothing.
class DateRangePicker : public QDialog {
    Q_OBJECT
public:
    DateRangePicker(const QDate& first, const QDate& last, const QDate& minimum, const QDate& maximum,
                    QWidget* parent = nullptr);

    // Shows a picker that deletes itself on closing; `onChosen` gets the range on "Okay".
    static DateRangePicker* open(const QDate& first, const QDate& last, const QDate& minimum, const QDate& maximum,
                                 QWidget* parent, std::function<void(const QDate&, const QDate&)> onChosen);

    QCalendarWidget* calendar() const { return m_calendar; }
    QPushButton* okayButton() const { return m_okay; }
    QDate first() const { return m_first; }
    QDate last() const { return m_last; }

    // As a click on the day in the calendar.
    void choose(const QDate& day);

private:
    void mark();

    QCalendarWidget* m_calendar;
    QLabel* m_shown;
    QPushButton* m_okay;
    QDate m_first;
    QDate m_last;
    bool m_endNext = false;
};
