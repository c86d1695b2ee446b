#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <exception>

class HkDialog;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The frame the settings' managers (categories, batch specifications, departments) share: a
// body that starts with the read-only notice for a user who may not write, a 500×600 dialog
// over the window in front with "Close" first, and a load failure the user is told about.
namespace ManagerDialog {

// The body's column; it already holds the notice when `canWrite` is false.
QVBoxLayout* column(QWidget* body, bool canWrite);

// The dialog titled `title`, deleted when it closes; `close` rejects it. The dialog is not shown.
HkDialog* create(const QString& title, QWidget* body, QPushButton* close, const QList<QPushButton*>& actions);

// Opens `dialog`, gives `focus` the keyboard and completes when the dialog has closed.
QCoro::Task<void> showUntilClosed(QPointer<HkDialog> dialog, QWidget* focus);

// Logs why `what` could not be read and says so to the user.
void loadFailed(const QString& what, const std::exception& error);

} // namespace ManagerDialog
