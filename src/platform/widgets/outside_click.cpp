#include "outside_click.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace nav {

namespace {

// Covers one window beneath the dialog while the dialog is shown and follows that window's size.
class OutsideBarrier : public QWidget {
public:
    OutsideBarrier(QWidget* window, QDialog* dialog) : QWidget(window), m_dialog(dialog)
    {
        setObjectName(QStringLiteral("outsideClickBarrier"));
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        window->installEventFilter(this);
        cover();
    }

    void cover()
    {
        setGeometry(parentWidget()->rect());
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            cover();
        return QWidget::eventFilter(watched, event);
    }
    void mousePressEvent(QMouseEvent*) override
    {
        // A question opened over the dialog blocks the dialog but not the windows beneath it:
        // the press is swallowed then, and the dialog stays under its question.
        if (m_dialog && QApplication::activeModalWidget() == m_dialog)
            m_dialog->reject();
    }

private:
    QPointer<QDialog> m_dialog;
};

// Arms the dialog each time it is about to show (the show event comes before its window is
// mapped, while the modality can still be given) and takes the barriers away when it hides.
class OutsideClickGuard : public QObject {
public:
    explicit OutsideClickGuard(QDialog* dialog) : QObject(dialog), m_dialog(dialog) { dialog->installEventFilter(this); }
    ~OutsideClickGuard() override { removeBarriers(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show)
            arm();
        else if (watched == m_dialog && event->type() == QEvent::Hide)
            disarm();
        return QObject::eventFilter(watched, event);
    }

private:
    void arm()
    {
        disarm();
        QWidget* beneath = m_dialog->parentWidget() ? m_dialog->parentWidget()->window() : nullptr;
        if (!beneath)
            return;
        m_dialog->setWindowModality(Qt::WindowModal);
        // A window-modal dialog blocks the windows it is transient for; with none it blocks
        // nothing, and the barriers below do the blocking, for presses only.
        if (QWindow* handle = m_dialog->windowHandle()) {
            m_transientParent = handle->transientParent();
            handle->setTransientParent(nullptr);
        }
        // Every window beneath, down to the application's: a press on any of them is beside.
        for (QWidget* window = beneath; window; window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
            auto* barrier = new OutsideBarrier(window, m_dialog);
            barrier->show();
            m_barriers.append(barrier);
        }
    }

    void disarm()
    {
        // Hidden, it is transient for its window again: a dialog opened from it later blocks
        // that window as usual.
        if (QWindow* handle = m_dialog->windowHandle(); handle && m_transientParent && !m_barriers.isEmpty())
            handle->setTransientParent(m_transientParent);
        removeBarriers();
    }

    void removeBarriers()
    {
        for (const QPointer<QWidget>& barrier : std::as_const(m_barriers))
            if (barrier) {
                // Gone at once, so that the next press reaches the window again.
                barrier->hide();
                barrier->deleteLater();
            }
        m_barriers.clear();
    }

    QDialog* m_dialog;
    QList<QPointer<QWidget>> m_barriers;
    QPointer<QWindow> m_transientParent;
};

} // namespace

void closeOnClickOutside(QDialog* dialog)
{
    static const char* const guarded = "closesOnClickOutside";
    if (dialog->property(guarded).toBool())
        return;
    dialog->setProperty(guarded, true);
    new OutsideClickGuard(dialog);
}

void openClosingOnClickOutside(QDialog* dialog)
{
    closeOnClickOutside(dialog);
    dialog->open();
}

} // namespace nav
