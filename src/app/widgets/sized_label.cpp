/*
 * Changes a copy of the label's font; sizes of 0 or below, which QFont rejects, are skipped.
 */
#include "sized_label.h"

QLabel* sizedLabel(const QString& text, int pointSize, bool bold, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}
