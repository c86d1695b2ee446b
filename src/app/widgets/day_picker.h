#pragma once

#include <QDate>

#include <functional>

class QDialog;
class QWidget;

// The calendar a date field opens: days from 1 January 2000 to 1 January 2100, `current`
// selected. A click on a day (or Enter on the selected one) chooses it and closes the calendar;
// "Cancel", Escape or closing it chooses nothing.
QDialog* openDayPicker(QWidget* parent, const QDate& current, std::function<void(const QDate&)> chosen);
