#include "hk_dialog.h"

#include "platform/widgets/flow_layout.h"
#include "platform/widgets/outside_click.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// Asks for the whole body, so that a long body makes the dialog as tall as it may be; the
// toolkit's own scroll area asks for at most 24 lines.
class BodyScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        // A body of a fixed or least size asks for that size, not for its layout's.
        const QSize body = widget()
            ? widget()->sizeHint().expandedTo(widget()->minimumSize()).boundedTo(widget()->maximumSize())
            : QSize();
        return body.expandedTo(QSize(0, 0)) + QSize(frame + verticalScrollBar()->sizeHint().width(), frame);
    }
};
} // namespace

HkDialog::HkDialog(const QString& title, QWidget* body, const QList<QWidget*>& actions, int maxWidth, int maxHeight,
                   QWidget* parent)
    : QDialog(parent), m_title(new QLabel(title, this))
{
    setWindowTitle(title);
    setModal(true);
    // Stays modal to the application's lookups, and a press beside it closes it as Escape does.
    nav::closeOnClickOutside(this);
    setMaximumSize(maxWidth, maxHeight);
    auto* layout = new QVBoxLayout(this);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPixelSize(20);
    m_title->setFont(bold);
    layout->addWidget(m_title);
    auto* scroll = new BodyScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A body wider than the dialog can be (a narrow window) scrolls sideways, never cut off.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (body)
        scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    auto* row = new nav::FlowLayout(nullptr, 8, nav::FlowLayout::LineAlignment::center);
    for (QWidget* action : actions)
        row->addWidget(action);
    layout->addLayout(row);
}

QWidget* HkDialog::applicationWindow(const QWidget* over)
{
    for (const QWidget* w = over; w; w = w->window()->parentWidget())
        if (!qobject_cast<const QDialog*>(w->window()))
            return w->window();
    return nullptr;
}

QSize HkDialog::room(const QWidget* dialog)
{
    // A dialog opened from a dialog (a picker's new entry, a maker's schema) still has the whole
    // window: sized on the dialog under it, it would open as small as that one or smaller.
    if (const QWidget* window = applicationWindow(dialog->parentWidget()))
        return window->size();
    return dialog->screen()->availableGeometry().size();
}

QString HkDialog::title() const
{
    return m_title->text();
}

void HkDialog::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        // A size given by its opener still leaves it within the window.
        // Measured in the theme it is shown in: unpolished, a button or a card asks for less
        // than its styled padding and font take, and the dialog would open too narrow for them.
        ensurePolished();
        if (testAttribute(Qt::WA_Resized))
            resize(size().boundedTo(room(this)));
        else
            fitToBody();
        // A window made smaller takes its open dialog within it.
        if (QWidget* window = applicationWindow(parentWidget()))
            window->installEventFilter(this);
    }
    QDialog::setVisible(visible);
}

void HkDialog::fitToBody()
{
    // The body lies in a scroll area, so a change inside it does not reach this dialog's layout,
    // which would answer with the size the scroll area had. And a change inside a body not shown
    // yet (texts set, rows filled before it opens) leaves its layouts answering with the size
    // they had when first asked: each widget and layout is asked again.
    for (QWidget* inner : findChildren<QWidget*>())
        inner->updateGeometry();
    for (QLayout* inner : findChildren<QLayout*>())
        inner->invalidate();
    if (auto* scroll = findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly))
        scroll->updateGeometry();
    if (layout())
        layout()->invalidate();
    resize(sizeHint().expandedTo(minimumSizeHint()).boundedTo(maximumSize()).boundedTo(room(this)));
}

bool HkDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && isVisible() && watched == applicationWindow(parentWidget()))
        resize(size().boundedTo(room(this)));
    return QDialog::eventFilter(watched, event);
}

void HkDialog::setTitle(const QString& title)
{
    setWindowTitle(title);
    m_title->setText(title);
}
