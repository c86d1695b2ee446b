#pragma once

#include <QWidget>

class HKAppBar;
class HKNavigationDrawer;

// The frame of every main page: the app bar with the title above the page body, and the drawer,
// fixed beside the page from 1300 logical pixels wide and sliding out below that.
class HKLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideFrom = 1300;
    static constexpr int drawerWidth = 304;

    HKLayout(QWidget* child, const QString& title, QWidget* parent = nullptr);

    bool drawerIsFixed() const { return m_fixed; }
    bool drawerIsOpen() const;
    void openDrawer();
    void closeDrawer();
    HKAppBar* appBar() const { return m_bar; }
    HKNavigationDrawer* drawer() const { return m_drawer; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange();

    QWidget* m_child;
    HKAppBar* m_bar;
    HKNavigationDrawer* m_drawer;
    QWidget* m_shade;
    bool m_fixed = false;
};
