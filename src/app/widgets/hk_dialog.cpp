#include "hk_dialog.h"

#include "platform/widgets/flow_layout.h"

#include <QLabel>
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
    setMaximumSize(maxWidth, maxHeight);
    auto* layout = new QVBoxLayout(this);
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPixelSize(16);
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

QString HkDialog::title() const
{
    return m_title->text();
}

void HkDialog::setVisible(bool visible)
{
    if (visible && !isVisible() && !testAttribute(Qt::WA_Resized)) {
        const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
        const QSize room = over ? over->size() : screen()->availableGeometry().size();
        resize(sizeHint().expandedTo(minimumSizeHint()).boundedTo(maximumSize()).boundedTo(room));
    }
    QDialog::setVisible(visible);
}

void HkDialog::setTitle(const QString& title)
{
    setWindowTitle(title);
    m_title->setText(title);
}
