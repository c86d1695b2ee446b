#pragma once

#include "platform/state/observable.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QLineEdit;
class DateRangePicker;

// "Start Date" and "End Date" of a register, shown as "dd-MMM-yyyy" and following the two
// dates. Neither takes typing: a click, Enter or Space on either opens one range picker over
// the days from 1 January 2000 to 1 January 3000, preset with the two dates.
class DateRangeFields : public QWidget {
    Q_OBJECT
public:
    DateRangeFields(rx::Rx<QDateTime>& start, rx::Rx<QDateTime>& end,
                    std::function<void(const QDate&, const QDate&)> onChosen, QWidget* parent = nullptr);

    QLineEdit* startField() const { return m_start; }
    QLineEdit* endField() const { return m_end; }
    void openPicker();

Q_SIGNALS:
    void pickerShown(DateRangePicker* picker);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDates();

    rx::Rx<QDateTime>& m_startDate;
    rx::Rx<QDateTime>& m_endDate;
    std::function<void(const QDate&, const QDate&)> m_onChosen;
    QLineEdit* m_start;
    QLineEdit* m_end;
};
