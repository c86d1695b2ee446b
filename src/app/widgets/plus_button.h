#pragma once

#include <QToolButton>

#include <functional>

// The square add button, 35 by 35, white on black.
class PlusButton : public QToolButton {
    Q_OBJECT
public:
    PlusButton(std::function<void()> onPressed, const QString& tooltip, QWidget* parent = nullptr);
};
