/*
 * Builds a calendar dialog and returns it already shown, without waiting for an answer. A chosen
 * day travels from the calendar through nav::onDayChosen to the caller's function, while Cancel
 * ends in reject and calls nothing. The dialog deletes itself on closing, so the returned pointer
 * holds only while it is open.
 */
#include "day_picker.h"

#include "app/widgets/get_views.h"
#include "platform/widgets/item_choice.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

QDialog* openDayPicker(QWidget* parent, const QDate& current, std::function<void(const QDate&)> chosen)
{
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Select date"));
    auto* layout = new QVBoxLayout(dialog);
    auto* calendar = new QCalendarWidget(dialog);
    // A `current` outside the range moves to the nearer end: 31 December 1999 selects 1 January
    // 2000.
    calendar->setDateRange(QDate(2000, 1, 1), QDate(2100, 1, 1));
    calendar->setSelectedDate(current);
    layout->addWidget(calendar);
    QPushButton* cancel = GetViews::dialogButton(QStringLiteral("Cancel"), true);
    // Enter belongs to the calendar; as an automatic default button, Cancel could answer it.
    cancel->setAutoDefault(false);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Closed first, so that what the choice opens is not closed with it.
    nav::onDayChosen(calendar, [dialog, chosen = std::move(chosen)](const QDate& day) {
        dialog->accept();
        chosen(day);
    });
    dialog->open();
    calendar->setFocus();
    return dialog;
}
