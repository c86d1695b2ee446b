#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

// The two-segment control of the settings dialogs ("Sales" / "Purchase", "Text" / "Options"):
// the selected label bold, each optionally followed by a sync sign.
class SegmentToggle : public QWidget {
    Q_OBJECT
public:
    SegmentToggle(const QString& first, const QString& second, bool withSyncSigns, QWidget* parent = nullptr);

    // 0 or 1.
    void setSelected(int index);
    int selected() const { return m_selected; }
    void setSyncAction(int index, int action);
    QPushButton* segment(int index) const { return m_buttons[index]; }
    void setOnSelect(std::function<void(int)> onSelect) { m_onSelect = std::move(onSelect); }

private:
    QPushButton* m_buttons[2];
    int m_selected = 0;
    std::function<void(int)> m_onSelect;
};
