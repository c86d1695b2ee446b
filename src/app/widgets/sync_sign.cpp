/*
 * Paints the two sync signs in code and picks between them, and between their descriptions, by one
 * test: ActionTypes::none means synced, and every other state means waiting.
 */
#include "sync_sign.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace SyncSign {
namespace {

// Material green 500 and amber 500 (a yellow that reads on white).
const QColor synced(0x4c, 0xaf, 0x50);
const QColor waiting(0xff, 0xc1, 0x07);

QPixmap drawn(bool isSynced)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (isSynced) {
        QPainterPath cloud;
        cloud.addEllipse(QRectF(3, 9, 9, 9));
        cloud.addEllipse(QRectF(7, 5, 11, 11));
        cloud.addEllipse(QRectF(13, 9, 9, 9));
        // Fills the gap between the two lower circles; it ends level with them, at 13 + 5 = 9 + 9
        // = 18.
        cloud.addRect(QRectF(7.5, 13, 10, 5));
        painter.setBrush(synced);
        // Merges the overlapping shapes into one outline, as the path's default odd-even fill
        // would leave holes where two overlap.
        painter.drawPath(cloud.simplified());
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(8.5, 12.5), QPointF(11.5, 15.5), QPointF(16.5, 10)}));
    } else {
        painter.setBrush(waiting);
        painter.drawEllipse(QRectF(3, 3, 18, 18));
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        // Both hands start at the disc's centre, 3 + 18 / 2 = 12.
        painter.drawLine(QPointF(12, 12), QPointF(12, 6.5));
        painter.drawLine(QPointF(12, 12), QPointF(16, 14));
    }
    return pixmap;
}

} // namespace

QIcon icon(ActionTypes state)
{
    // Drawn on the first call and reused for later rows; that call needs a running
    // QGuiApplication, as QPixmap does.
    static const QIcon syncedIcon(drawn(true));
    static const QIcon waitingIcon(drawn(false));
    return state == ActionTypes::none ? syncedIcon : waitingIcon;
}

QString describe(ActionTypes state)
{
    return state == ActionTypes::none ? QStringLiteral("Synced") : QStringLiteral("Waiting for upload");
}

} // namespace SyncSign
