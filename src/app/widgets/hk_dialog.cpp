#include "hk_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

HkDialog::HkDialog(const QString& title, QWidget* body, const QList<QWidget*>& actions, int maxWidth, int maxHeight,
                   QWidget* parent)
    : QDialog(parent), m_title(new QLabel(title, this))
{
    setWindowTitle(title);
    setModal(true);
    setMaximumSize(maxWidth, maxHeight);
    auto* layout = new QVBoxLayout(this);
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    m_title->setFont(bold);
    layout->addWidget(m_title);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (body)
        scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    auto* row = new QHBoxLayout();
    row->addStretch();
    for (QWidget* action : actions)
        row->addWidget(action);
    row->addStretch();
    layout->addLayout(row);
}

QString HkDialog::title() const
{
    return m_title->text();
}
