/*
 * Draws the stage tiles and the titled boxes that group them. A group makes one card per tile,
 * puts the cards in a flow layout and turns each card's click into tileTapped with that card's
 * tile, so listeners need only know the group. Sizes are fixed at construction from the compact
 * flag, and a change of it needs new objects.
 */
#include "stage_tile_card.h"

#include "app/domain/extensions.h"
#include "app/widgets/drawer_icons.h"
#include "platform/widgets/flow_layout.h"

#include <QLabel>
#include <QPolygon>
#include <QVBoxLayout>

namespace {

// The labels cover much of the button, so they let mouse events through; otherwise a press on the
// text would not reach the card.
QLabel* line(const QString& text, int pixelSize, bool bold, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

StageTileCard::StageTileCard(const StageTile& tile, bool compact, QWidget* parent) : QPushButton(parent), m_tile(tile)
{
    const int side = compact ? 120 : 200;
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("StageTileCard"));
    // Focus needs a border of its own here, because the style sheet replaces the native button
    // drawing.
    setStyleSheet(QStringLiteral("#StageTileCard { background: white; border: 1px solid #e0e0e0; border-radius: 10px; }"
                                 "#StageTileCard:focus { border: 2px solid #1e88e5; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(compact ? 2 : 6);
    column->addStretch();
    QLabel* icon = line(DrawerIcons::glyph(tile.icon), compact ? 24 : 40, false, this);
    // name() writes the colour as #rrggbb, so any transparency in the tile's colour is dropped.
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(tile.color).name()));
    column->addWidget(icon);
    column->addWidget(line(tile.stageName, compact ? 10 : 14, false, this));
    // amountText() reads m_tile, which the initialiser list has already filled.
    m_amount = line(amountText(), compact ? 11 : 16, true, this);
    column->addWidget(m_amount);
    m_subLabel = line(tile.subLabel, compact ? 8 : 10, false, this);
    m_subLabel->setStyleSheet(QStringLiteral("color: #616161;"));
    column->addWidget(m_subLabel);
    column->addStretch();
}

QString StageTileCard::amountText() const
{
    return DoubleExtension::toDecimalPlacesString(m_tile.amount) + QLatin1Char(' ') + m_tile.unitName;
}

QString StageTileCard::subLabelText() const
{
    return m_subLabel->text();
}

// The slanted edge runs from (100, 40) to (0, 100), so halfway, at x = 50, the visible part ends
// at y = 70.
QRegion CutCornerClipper::getClip()
{
    return QRegion(QPolygon({QPoint(0, 0), QPoint(100, 0), QPoint(100, 40), QPoint(0, 100)}));
}

StageTileGroup::StageTileGroup(const QString& title, const QColor& tabColor, const QList<StageTile>& tiles,
                               bool compact, QWidget* parent)
    : QWidget(parent), m_title(title)
{
    setObjectName(title);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("StageTileBox"));
    box->setStyleSheet(
        QStringLiteral("#StageTileBox { border: 1px solid #bdbdbd; border-radius: 6px; background: #f5f5f5; }"));
    auto* flow = new nav::FlowLayout(box, 12);
    // The corner tab slants from 100 pixels down its left edge to 40 at its right: a tile whose
    // corner sits 24 in starts below the slant there (100 - 24 * 60 / 100 = 86).
    flow->setContentsMargins(24, 88, 24, 16);
    for (const StageTile& tile : tiles) {
        auto* card = new StageTileCard(tile, compact, box);
        // The tile is captured by value, as the list passed in need not outlive the constructor.
        connect(card, &QPushButton::clicked, this, [this, tile] { Q_EMIT tileTapped(tile); });
        flow->addWidget(card);
        m_cards.append(card);
    }
    outer->addWidget(box);

    auto* tab = new QLabel(title, this);
    tab->setObjectName(QStringLiteral("StageTileTab"));
    // The tab is placed by hand, outside any layout, so that it can overlap the box. Its 100 by
    // 100 size matches the coordinates of the clip.
    tab->setGeometry(0, 0, 100, 100);
    tab->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tab->setContentsMargins(10, 10, 0, 0);
    tab->setStyleSheet(
        QStringLiteral(
            "#StageTileTab { background: %1; color: white; font-weight: bold; border-top-left-radius: 6px; }")
            .arg(tabColor.name()));
    tab->setMask(CutCornerClipper::getClip());
    // The tab must not swallow clicks meant for what lies beneath it, and it stays above the box.
    tab->setAttribute(Qt::WA_TransparentForMouseEvents);
    tab->raise();
}
