#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class MoveDate;
class QLabel;
class QLineEdit;
class QToolButton;

// The "Date" field of the stage-move screens: a calendar button, the typed "dd-MM-yyyy" day,
// the time as "hh : mm" behind it (a tap picks another), and the date's message under it.
class MoveDateField : public QWidget {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(const QString&)> typed;
        std::function<void(const QDate&)> pickedDay;
        std::function<void(int, int)> pickedTime;
        std::function<std::optional<QString>()> problem;
    };

    MoveDateField(MoveDate& date, Handlers handlers, QWidget* parent = nullptr);

    // Handlers that hand the field's input to `controller` while it lives: its typedDate,
    // pickedDay, pickedTime and dateProblem.
    template <class Controller>
    static Handlers handlersFor(const std::weak_ptr<Controller>& controller)
    {
        return {[controller](const QString& text) {
                    if (const auto alive = controller.lock())
                        alive->typedDate(text);
                },
                [controller](const QDate& day) {
                    if (const auto alive = controller.lock())
                        alive->pickedDay(day);
                },
                [controller](int hour, int minute) {
                    if (const auto alive = controller.lock())
                        alive->pickedTime(hour, minute);
                },
                [controller]() -> std::optional<QString> {
                    const auto alive = controller.lock();
                    return alive ? alive->dateProblem() : std::nullopt;
                }};
    }

    QLineEdit* field() const { return m_field; }
    QToolButton* calendarButton() const { return m_calendar; }
    QToolButton* timeButton() const { return m_time; }
    QString errorText() const;
    // Shows the date's text and time again (after a load or a restore).
    void refresh();

private:
    void showProblem();
    void openCalendar();
    void openClock();

    MoveDate& m_date;
    Handlers m_handlers;
    QLineEdit* m_field;
    QToolButton* m_calendar;
    QToolButton* m_time;
    QLabel* m_error;
};
