#include "outside_click.h"

#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace nav {

namespace {

// Covers the window beneath the dialog while it is shown and follows that window's size.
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
        if (m_dialog)
            m_dialog->reject();
    }

private:
    QPointer<QDialog> m_dialog;
};

} // namespace

void openClosingOnClickOutside(QDialog* dialog)
{
    QWidget* window = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!window) {
        dialog->open();
        return;
    }
    dialog->setWindowModality(Qt::NonModal);
    auto* barrier = new OutsideBarrier(window, dialog);
    barrier->show();
    QObject::connect(dialog, &QDialog::finished, barrier, &QObject::deleteLater);
    QObject::connect(dialog, &QObject::destroyed, barrier, &QObject::deleteLater);
    dialog->setResult(0);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace nav
