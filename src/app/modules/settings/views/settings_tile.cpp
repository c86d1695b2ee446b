/*
 * Draws one clickable row of a settings card from an icon and two labels laid out inside a button.
 * The labels hold the title and subtitle, so the getters and setSubtitle() work straight on them
 * and no second copy is kept. Painting is left to the style, and Return and Enter are turned into
 * the same click that the mouse gives.
 */
#include "settings_tile.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>
#include <QVBoxLayout>

SettingsTile::SettingsTile(const QString& glyph, const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), m_title(new QLabel(title)), m_subtitle(new QLabel(subtitle))
{
    setObjectName(QStringLiteral("settingsTile"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // A tile is a row of the card, not a black button: its labels take their colours from the
    // background role they inherit, which a button would make the button face's.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    // paintEvent() never draws this text; the visible title is the label's.
    setText(title);
    setAccessibleName(title);
    auto* icon = new QLabel(glyph, this);
    icon->setObjectName(QStringLiteral("settingsTileIcon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(36, 36);
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPointSize(14);
    m_title->setFont(bold);
    QFont small = m_subtitle->font();
    small.setPointSize(12);
    m_subtitle->setFont(small);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    row->addWidget(icon);
    // The stretch gives all spare width to the texts, while the icon stays 36 by 36.
    row->addLayout(texts, 1);
}

QString SettingsTile::title() const
{
    return m_title->text();
}
QString SettingsTile::subtitle() const
{
    return m_subtitle->text();
}
void SettingsTile::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
}

QSize SettingsTile::sizeHint() const
{
    return layout()->sizeHint();
}

void SettingsTile::paintEvent(QPaintEvent*)
{
    // The theme's background and bottom rule.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void SettingsTile::keyPressEvent(QKeyEvent* event)
{
    // click() emits clicked() as a mouse press and release would, so listeners need no separate
    // path for the keyboard; other keys, Space among them, go to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
