#include "segment_toggle.h"

#include "app/modules/settings/views/sync_state_icon.h"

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
        QFont font = label->font();
        font.setPointSize(15);
        font.setBold(i == index);
        label->setFont(font);
        label->setText((i == index ? QStringLiteral("✓ ") : QString()) + button->accessibleName());
        // A button's own size hint ignores the label laid inside it.
        button->setMinimumWidth(button->layout()->sizeHint().width());
    }
}

void SegmentToggle::setSyncAction(int index, int action)
{
    if (auto* sign = m_buttons[index]->findChild<SyncStateIcon*>())
        sign->setAction(action);
}
