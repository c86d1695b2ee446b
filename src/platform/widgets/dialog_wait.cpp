#include "dialog_wait.h"

#include <QCoreApplication>

namespace nav {

// Shared by the two connections and the caller's frame: whichever of "finished" and
// "destroyed" comes first ends the wait; the other finds it ended.
struct DialogFinished::Wait {
    std::coroutine_handle<> caller;
    int result = QDialog::Rejected;
    bool ended = false;
    bool deleteAfter = false;
    QMetaObject::Connection onFinished;
    QMetaObject::Connection onDestroyed;

    void end(int answer)
    {
        if (ended)
            return;
        ended = true;
        result = answer;
        QObject::disconnect(onFinished);
        QObject::disconnect(onDestroyed);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle = caller] { handle.resume(); }, Qt::QueuedConnection);
    }
};

void DialogFinished::await_suspend(std::coroutine_handle<> caller)
{
    m_wait = std::make_shared<Wait>();
    m_wait->caller = caller;
    // The deletion on close waits for the caller; the caller's resumption deletes it.
    m_wait->deleteAfter = m_dialog->testAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const std::shared_ptr<Wait> wait = m_wait;
    m_wait->onFinished =
        QObject::connect(m_dialog.data(), &QDialog::finished, [wait](int answer) { wait->end(answer); });
    m_wait->onDestroyed =
        QObject::connect(m_dialog.data(), &QObject::destroyed, [wait] { wait->end(QDialog::Rejected); });
}

int DialogFinished::await_resume() const
{
    if (!m_wait)
        return QDialog::Rejected;
    if (m_wait->deleteAfter && m_dialog)
        m_dialog->deleteLater();
    return m_wait->result;
}

} // namespace nav
