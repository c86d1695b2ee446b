/*
 * Stacks a scrolling body over a fixed row of actions in one column without gaps.
 */
#include "footed_page.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

FootedPage::FootedPage(QWidget* body, const QList<QWidget*>& actions, QWidget* parent)
    : QWidget(parent), m_scroll(new QScrollArea(this)), m_footer(new QWidget(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(body);
    // Only the scroll area has a stretch factor, so it takes the spare height and the footer keeps
    // its own.
    column->addWidget(m_scroll, 1);

    m_footer->setObjectName(QString::fromLatin1(footerName));
    auto* row = new QHBoxLayout(m_footer);
    row->setContentsMargins(16, 8, 16, 8);
    // This stretch and the one after the loop share the free width, which centres the actions.
    row->addStretch();
    for (QWidget* action : actions)
        row->addWidget(action);
    row->addStretch();
    column->addWidget(m_footer);
}
