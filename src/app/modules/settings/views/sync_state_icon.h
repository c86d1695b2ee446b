#pragma once

#include <QLabel>

// The sync sign in front of a row or beside a list: a green cloud with a tick when nothing
// waits for upload (state none), a yellow clock otherwise. Its colours are the theme's.
class SyncStateIcon : public QLabel {
    Q_OBJECT
public:
    explicit SyncStateIcon(int action, QWidget* parent = nullptr);

    void setAction(int action);
    bool isSynced() const { return m_synced; }

private:
    bool m_synced = false;
};
