#pragma once

#include "platform/widgets/page_host.h"

// The application's one window: at least 800 by 600, the page stack, the messages and the
// keyboard rules; opens on "/login".
class AppWindow : public nav::PageHost {
    Q_OBJECT
public:
    static constexpr int minimumWindowWidth = 800;
    static constexpr int minimumWindowHeight = 600;

    explicit AppWindow(QWidget* parent = nullptr);
    // The size the window opens at on a screen whose free area is `available`: 1280 by 800
    // where that fits with the title bar, else the free area less the title bar, never under
    // the minimum.
    static QSize openingSize(const QSize& available, int titleBarHeight);
    // Installs the routes, the prompts and the key rules, and enters `firstRoute`.
    void start(const QString& firstRoute);
};
