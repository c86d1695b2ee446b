#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

// The two-segment control of the settings dialogs ("Sales" / "Purchase", "Text" / "Options"):
// the selected label bold, each optionally followed by a sync sign.
class SegmentToggle : public QWidget {
    Q_OBJECT
public:
    // The labels are 15 pixels high, or `narrowLabelSize` when the application's window is 600
    // wide or narrower.
    SegmentToggle(const QString& first, const QString& second, bool withSyncSigns, QWidget* parent = nullptr,
                  int narrowLabelSize = wideLabelSize);

    static constexpr int wideLabelSize = 15;
    // Whether the application's window (the one beneath any open dialogs) is wider than 600.
    static bool onWideWindow();

    // 0 or 1.
    void setSelected(int index);
    int selected() const { return m_selected; }
    void setSyncAction(int index, int action);
    QPushButton* segment(int index) const { return m_buttons[index]; }
    void setOnSelect(std::function<void(int)> onSelect) { m_onSelect = std::move(onSelect); }

private:
    QPushButton* m_buttons[2];
    int m_selected = 0;
    int m_labelSize;
    std::function<void(int)> m_onSelect;
};
