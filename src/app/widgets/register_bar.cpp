/*
 * Builds a search field, a joined row of checkable segments and an add button inside one wrapping
 * layout. The button group ties each segment to the caller's id, by which segment() finds it
 * again, and each resize chooses the add button's font anew.
 */
#include "register_bar.h"

#include "platform/widgets/flow_layout.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

RegisterBar::RegisterBar(int maxSearchWidth, const QList<QPair<QString, int>>& segments, QWidget* parent)
    : QWidget(parent), m_search(new QLineEdit(this)), m_segments(new QButtonGroup(this)), m_add(new QPushButton(this))
{
    auto* bar = new nav::FlowLayout(this, 4, nav::FlowLayout::LineAlignment::spread);
    bar->setContentsMargins(0, 0, 0, 0);
    m_search->setMaximumWidth(maxSearchWidth);
    m_search->setMinimumWidth(300);
    m_search->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
    bar->addWidget(m_search);
    // The segments share one widget, so the wrapping layout moves them as a single item.
    auto* toggle = new QWidget(this);
    auto* toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(0, 0, 0, 0);
    toggleRow->setSpacing(0);
    for (const auto& [label, id] : segments) {
        auto* segment = new QPushButton(label, toggle);
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setProperty("outlined", true);
        // The group is exclusive by default: checking one segment unchecks the others. None starts
        // checked.
        m_segments->addButton(segment, id);
        toggleRow->addWidget(segment);
    }
    bar->addWidget(toggle);
    m_add->setAutoDefault(false);
    bar->addWidget(m_add);
}

QPushButton* RegisterBar::segment(int id) const
{
    // Null when no segment has this id.
    return qobject_cast<QPushButton*>(m_segments->button(id));
}

void RegisterBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The application's font is sized in pixels, so it has no point size to copy.
    QFont label = QApplication::font();
    // The window's width counts, not the bar's: 600 gives 10 points, 601 the application's font
    // again.
    if (window()->width() <= 600)
        label.setPointSize(10);
    m_add->setFont(label);
}
