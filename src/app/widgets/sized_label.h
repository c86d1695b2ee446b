#pragma once

#include <QLabel>

// A label in its own font at `pointSize` points (the font's own size when 0), bold or plain.
QLabel* sizedLabel(const QString& text, int pointSize, bool bold, QWidget* parent);
