/*
 * Shows a sync state as a small text sign with a tooltip. Action 0 means synced, any other number
 * waiting, and the result is also set as a property for the theme to colour by.
 */
#include "sync_state_icon.h"

#include <QStyle>

SyncStateIcon::SyncStateIcon(int action, QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("syncStateIcon"));
    QFont small = font();
    small.setPixelSize(13);
    setFont(small);
    setAction(action);
}

void SyncStateIcon::setAction(int action)
{
    m_synced = action == 0;
    setText(m_synced ? QStringLiteral("☁✓") : QStringLiteral("◷"));
    setToolTip(m_synced ? QStringLiteral("Synced") : QStringLiteral("Waiting for upload"));
    setProperty("synced", m_synced);
    // The theme's rule on the property applies only after a re-polish.
    style()->unpolish(this);
    style()->polish(this);
}
