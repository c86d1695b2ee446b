#pragma once

#include "app/utils/inventory_records/dashboard_records.h"

#include <QColor>
#include <QPushButton>
#include <QRegion>

class QLabel;

// One department's tile: its icon in its colour, its name, the amount with its unit and the
// sub-label; pressing it asks for the department's batch list.
class StageTileCard : public QPushButton {
    Q_OBJECT
public:
    StageTileCard(const StageTile& tile, bool compact, QWidget* parent = nullptr);

    const StageTile& tile() const { return m_tile; }
    QString amountText() const;
    QString subLabelText() const;

private:
    StageTile m_tile;
    QLabel* m_amount;
    QLabel* m_subLabel;
};

// The shape of a group's label tab: the top-left corner cut off along a slant.
struct CutCornerClipper {
    static QRegion getClip();
};

// A bordered box of tile cards with a coloured label tab over its top-left corner.
class StageTileGroup : public QWidget {
    Q_OBJECT
public:
    StageTileGroup(const QString& title, const QColor& tabColor, const QList<StageTile>& tiles, bool compact,
                   QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QList<StageTileCard*> cards() const { return m_cards; }

Q_SIGNALS:
    void tileTapped(const StageTile& tile);

private:
    QString m_title;
    QList<StageTileCard*> m_cards;
};
