#include "segment_toggle.h"

#include "app/modules/settings/views/sync_state_icon.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

SegmentToggle::SegmentToggle(const QString& first, const QString& second, bool withSyncSigns, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const QString names[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        auto* button = new QPushButton(this);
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
        // The weight is the label's own style: a font set on it gave way to the one it had when
        // its button was first polished, leaving the first half bold whichever was chosen.
        label->setStyleSheet(i == index ? QStringLiteral("font-size: 15pt; font-weight: bold;")
                                        : QStringLiteral("font-size: 15pt;"));
        label->setText((i == index ? QStringLiteral("✓ ") : QString()) + button->accessibleName());
        // A button's own size hint ignores the label laid inside it, and the theme sets the
        // button's least width: the label keeps the room its words need when the half is
        // chosen, ticked and bold, so either half always shows them whole.
        QFont chosen = QApplication::font();
        chosen.setPointSize(15);
        chosen.setBold(true);
        label->setMinimumWidth(QFontMetrics(chosen).horizontalAdvance(QStringLiteral("✓ ") + button->accessibleName())
                               + 4);
    }
}

void SegmentToggle::setSyncAction(int index, int action)
{
    if (auto* sign = m_buttons[index]->findChild<SyncStateIcon*>())
        sign->setAction(action);
}
