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
    // Installs the routes, the prompts and the key rules, and enters `firstRoute`.
    void start(const QString& firstRoute);
};
