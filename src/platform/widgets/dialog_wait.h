#pragma once

#include <QDialog>
#include <QMetaObject>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace nav {

// The one way the application awaits a dialog:
//
//     const int answer = co_await nav::dialogFinished(dialog);
//
// resumes the caller exactly once, with the dialog's result, when the dialog finishes (accepted,
// rejected, closed) or is destroyed without finishing (its window went first: Rejected then).
// The resumption is queued on the application, never on the dialog, so the code connected to
// the dialog's own signals has run when the caller resumes.
//
// A dialog with Qt::WA_DeleteOnClose is still deleted, but only after the caller has resumed:
// the caller may read the dialog until its next suspension.
//
// Never `co_await qCoro(dialog, &QDialog::finished)` instead: QCoro resumes through a queued
// call bound to the dialog, and when a user's click closes a dialog that deletes itself on
// close, the deferred delete runs first, the resumption is dropped and the caller never
// returns. (A test that clicks from its own body, outside the event loop, does not see this.)
class DialogFinished {
public:
    explicit DialogFinished(QDialog* dialog) : m_dialog(dialog) {}

    bool await_ready() const noexcept { return m_dialog.isNull(); }
    void await_suspend(std::coroutine_handle<> caller);
    int await_resume() const;

private:
    struct Wait;
    QPointer<QDialog> m_dialog;
    std::shared_ptr<Wait> m_wait;
};

inline DialogFinished dialogFinished(QDialog* dialog)
{
    return DialogFinished(dialog);
}

} // namespace nav
