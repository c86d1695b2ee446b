/*
 * Builds a page that shows a centred 22-pixel title, set in the HKLayout frame when asked, and
 * uses the same title as the widget's object name.
 */
#include "titled_page.h"

#include "app/widgets/hk_layout.h"

#include <QLabel>
#include <QVBoxLayout>

TitledPage::TitledPage(const QString& title, bool framed, QWidget* parent) : QWidget(parent), m_title(title)
{
    setObjectName(title);
    auto* body = new QLabel(title);
    body->setAlignment(Qt::AlignCenter);
    QFont large = body->font();
    large.setPixelSize(22);
    body->setFont(large);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (framed)
        layout->addWidget(new HKLayout(body, title));
    else
        layout->addWidget(body);
}
