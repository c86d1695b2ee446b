#include "segment_toggle.h"

#include "app/modules/settings/views/sync_state_icon.h"
#include "app/widgets/hk_dialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {
// A half of the switch asks for the room of the words and the sign laid inside it, which a
// button's own size hint leaves out.
class SegmentButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override { return QPushButton::sizeHint().expandedTo(layout()->sizeHint()); }
    QSize minimumSizeHint() const override
    {
        return QPushButton::minimumSizeHint().expandedTo(layout()->minimumSize());
    }
};
} // namespace

bool SegmentToggle::onWideWindow()
{
    const QWidget* window = HkDialog::applicationWindow(QApplication::activeWindow());
    return !window || window->width() > 600;
}

SegmentToggle::SegmentToggle(const QString& first, const QString& second, bool withSyncSigns, QWidget* parent,
                             int narrowLabelSize)
    : QWidget(parent), m_labelSize(onWideWindow() ? wideLabelSize : narrowLabelSize)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const QString names[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        auto* button = new SegmentButton(this);
        button->setObjectName(QStringLiteral("segment"));
        button->setAccessibleName(names[i]);
        button->setCheckable(true);
        button->setAutoDefault(false);
        auto* inside = new QHBoxLayout(button);
        inside->setContentsMargins(8, 0, 8, 0);
        auto* label = new QLabel(names[i], button);
        label->setObjectName(QStringLiteral("segmentLabel"));
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        inside->addStretch();
        inside->addWidget(label);
        if (withSyncSigns) {
            auto* sign = new SyncStateIcon(1, button);
            sign->setAttribute(Qt::WA_TransparentForMouseEvents);
            inside->addWidget(sign);
        }
        inside->addStretch();
        button->setFixedHeight(30);
        row->addWidget(button);
        m_buttons[i] = button;
        connect(button, &QPushButton::clicked, this, [this, i] {
            setSelected(i);
            if (m_onSelect)
                m_onSelect(i);
        });
    }
    setSelected(0);
}

void SegmentToggle::setSelected(int index)
{
    m_selected = index;
    for (int i = 0; i < 2; ++i) {
        QPushButton* button = m_buttons[i];
        button->setChecked(i == index);
        auto* label = button->findChild<QLabel*>(QStringLiteral("segmentLabel"));
        // Size and weight are the theme's, read from the label's properties.
        label->setProperty("labelSize", m_labelSize);
        label->setProperty("chosen", i == index);
        label->style()->unpolish(label);
        label->style()->polish(label);
        label->setText((i == index ? QStringLiteral("✓ ") : QString()) + button->accessibleName());
        // A button's own size hint ignores the label laid inside it, and the theme sets the
        // button's least width: the label keeps the room its words need when the half is
        // chosen, ticked and bold, so either half always shows them whole.
        QFont chosen = label->font();
        chosen.setBold(true);
        label->setMinimumWidth(QFontMetrics(chosen).horizontalAdvance(QStringLiteral("✓ ") + button->accessibleName())
                               + 4);
        // The theme gives the switch's halves no least width of their own: each keeps what its
        // words and its sync sign need side by side, or the sign is laid over the words.
        button->layout()->invalidate();
        button->setMinimumWidth(button->layout()->minimumSize().width());
    }
}

void SegmentToggle::setSyncAction(int index, int action)
{
    if (auto* sign = m_buttons[index]->findChild<SyncStateIcon*>())
        sign->setAction(action);
}
