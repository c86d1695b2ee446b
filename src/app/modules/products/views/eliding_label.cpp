/*
 * Shows as much of a text as the label's width allows, cutting it again from the kept whole on
 * every resize.
 */
#include "eliding_label.h"

#include <QResizeEvent>

ElidingLabel::ElidingLabel(QString text, QWidget* parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidingLabel::setFullText(const QString& text)
{
    m_full = text;
    elide();
}

QSize ElidingLabel::minimumSizeHint() const
{
    // QLabel's own minimum would be the width of the current text, and a layout could not shrink
    // the label below it.
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")), QLabel::minimumSizeHint().height()};
}

void ElidingLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidingLabel::elide()
{
    setText(fontMetrics().elidedText(m_full, Qt::ElideRight, qMax(width(), 1)));
}
