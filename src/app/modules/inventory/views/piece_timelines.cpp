/*
 * Lists the pieces of a batch and paints each one's stages as discs joined by arrows. show()
 * collects the distinct stages and dates, and the column width is measured from these. The view
 * divides its width by that column plus an arrow box to get the entries per line, and the delegate
 * uses the result both for the row height and for painting. A change to the measures must
 * therefore reach sizeHint() and paint() alike. Stage names come separately through nameStages(),
 * after show().
 */
#include "piece_timelines.h"

#include "app/domain/date_time_text.h"
#include "app/domain/inventory_stage_manager.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/drawer_icons.h"

#include <QApplication>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// All four are in pixels and enter both the measuring and the painting.
constexpr int padding = 8;
constexpr int discSize = 40;
constexpr int arrowBox = 75;
constexpr int lineGap = 2;

QFont codeFont(QFont font)
{
    font.setPointSize(20);
    font.setBold(true);
    return font;
}

QFont boldFont(QFont font)
{
    font.setBold(true);
    return font;
}

QFont glyphFont(QFont font)
{
    // Set in pixels, not points, so that the glyph keeps its proportion to the 40 pixel disc at
    // any screen resolution.
    font.setPixelSize(24);
    return font;
}

Stages stageOf(int index)
{
    // Stage numbers come from data; one outside the enum becomes none, so the icon lookup only
    // gets a declared value.
    return index >= 0 && index < enumCount<Stages>() ? Stages(index) : Stages::none;
}

// The height of one line of entries: the disc, the name and the date, or the arrow's box.
int entryLineHeight(const QFont& font)
{
    // With a bold height of 16 the text block needs 40 + 4 + 32 = 76 and wins; with 15 it needs 74
    // and the arrow's 75 counts.
    return std::max(arrowBox, discSize + 2 * lineGap + 2 * QFontMetrics(boldFont(font)).height());
}

int lineCount(int entries, int perLine)
{
    // Rounds up: 7 entries at 3 per line give (7 + 2) / 3 = 3 lines. A piece without entries still
    // gets one line. perLine must be at least 1, which entriesPerLine() ensures.
    return std::max(1, (entries + perLine - 1) / perLine);
}

// The arrow from one entry to the next in its box, pointing to the later one.
void paintArrow(QPainter& painter, QPointF origin)
{
    // The shaft is 50 long and leaves 12.5 free on both sides of the 75 wide box, at half its
    // height.
    const QPointF from = origin + QPointF(12.5, 37.5);
    const QPointF tip = origin + QPointF(62.5, 37.5);
    painter.setPen(QPen(AppTheme::stageAccent(), 5));
    painter.drawLine(from, tip);
    // The head's other corners lie 10 back from the tip, 60 degrees above and below the line.
    const double angle = M_PI / 3;
    // Relative to the box the corners are at about (57.5, 28.8) and (57.5, 46.2); y grows
    // downwards, so subtracting gives the upper one.
    const QPointF upper(tip.x() - 10 * std::cos(angle), tip.y() - 10 * std::sin(angle));
    const QPointF lower(tip.x() - 10 * std::cos(angle), tip.y() + 10 * std::sin(angle));
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::stageAccent());
    painter.drawPolygon(QPolygonF{tip, upper, lower});
}

} // namespace

PieceTimelineModel::PieceTimelineModel(QObject* parent) : QAbstractListModel(parent)
{
}

void PieceTimelineModel::show(QString batchNo, QList<Timeline> pieces)
{
    beginResetModel();
    m_batchNo = std::move(batchNo);
    m_pieces = std::move(pieces);
    // Names of an earlier batch are dropped, so nameStages() has to follow each show(); until then
    // every stage reads "Loading...".
    m_names.clear();
    m_longest = 0;
    m_stages.clear();
    m_dates.clear();
    // The sets only detect repeats. The lists keep each value once, so measuring costs as much as
    // there are distinct values, not entries.
    QSet<int> stages;
    QSet<QDateTime> dates;
    for (const Timeline& entries : std::as_const(m_pieces)) {
        m_longest = std::max(m_longest, int(entries.size()));
        for (const QMap<int, QDateTime>& entry : entries) {
            // Each entry is read as one stage and date pair, its first. An empty map is not
            // allowed here, as firstKey() and first() need an element.
            if (!stages.contains(entry.firstKey())) {
                stages.insert(entry.firstKey());
                m_stages.append(entry.firstKey());
            }
            if (!dates.contains(entry.first())) {
                dates.insert(entry.first());
                m_dates.append(entry.first());
            }
        }
    }
    // Cleared before the reset ends, because the views may then measure again and must not meet
    // widths of the old pieces.
    m_columnWidths.clear();
    endResetModel();
}

int PieceTimelineModel::entryColumnWidth(const QFont& font) const
{
    const QString key = font.key();
    if (const auto known = m_columnWidths.constFind(key); known != m_columnWidths.cend())
        return *known;
    const QFontMetrics bold(boldFont(font));
    const QFontMetrics plain(font);
    // Starting from the disc keeps the column wide enough for it, even without entries: 40 + 2 * 8
    // = 56. With a widest text of 120 the column is 136.
    int widest = discSize;
    for (int stage : m_stages)
        widest = std::max(widest, bold.horizontalAdvance(stageName(stage)));
    for (const QDateTime& date : m_dates)
        widest = std::max(widest, plain.horizontalAdvance(dateText(date)));
    const int width = widest + 2 * padding;
    m_columnWidths.insert(key, width);
    return width;
}

void PieceTimelineModel::nameStages(const QHash<int, QString>& names)
{
    // Names wider than "Loading..." widen the columns, and so may take rows onto more lines.
    Q_EMIT layoutAboutToBeChanged();
    // The cached widths were measured with the old names, so they must go before layoutChanged
    // makes the view lay out its rows again.
    m_names = names;
    m_columnWidths.clear();
    Q_EMIT layoutChanged();
}

int PieceTimelineModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_pieces.size());
}

QString PieceTimelineModel::stageName(int stage) const
{
    return m_names.value(stage, QStringLiteral("Loading..."));
}

QString PieceTimelineModel::dateText(const QDateTime& date)
{
    return DateTimeText::twelveHour(date, QStringLiteral("dd-M-yyyy hh:mm"));
}

QVariant PieceTimelineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_pieces.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // Rows count from 0 and pieces from 1: row 0 of batch "B7" reads "B7-1".
        return QString(m_batchNo + QLatin1Char('-') + QString::number(index.row() + 1));
    case StageNamesRole:
    case DatesRole: {
        QStringList texts;
        for (const QMap<int, QDateTime>& entry : m_pieces.at(index.row()))
            texts << (role == StageNamesRole ? stageName(entry.firstKey()) : dateText(entry.first()));
        return texts;
    }
    default:
        return {};
    }
}

PieceTimelineView::PieceTimelineView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("pieceTimelines"));
    // The view may take one row's size for all, which holds because sizeHint() uses the longest
    // timeline and not the row's own.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A narrower view (the scroll bar came, the window shrank) wraps the rows anew.
    setResizeMode(QListView::Adjust);
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(new PieceTimelineDelegate(this));
}

int PieceTimelineView::entriesPerLine() const
{
    const auto* timelines = qobject_cast<const PieceTimelineModel*>(model());
    // Without a timeline model the column falls back to the bare disc with its padding.
    const int column = timelines ? timelines->entryColumnWidth(font()) : discSize + 2 * padding;
    // For a width of 800 and a column of 136 this is 800 / 211 = 3. The minimum of 1 keeps
    // lineCount() and paint() from dividing by zero in a very narrow view.
    return std::max(1, viewport()->width() / (column + arrowBox));
}

PieceTimelineDelegate::PieceTimelineDelegate(PieceTimelineView* view) : QStyledItemDelegate(view), m_view(view)
{
}

QSize PieceTimelineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const PieceTimelineModel*>(index.model());
    const int code = QFontMetrics(codeFont(option.font)).height();
    const int lines = lineCount(model ? model->longestTimeline() : 1, m_view->entriesPerLine());
    // The last 1 is the divider's pixel row. With a code height of 30 and three lines of 76 the
    // row is 8 + 30 + 8 + 228 + 8 + 1 = 283 high.
    return {m_view->viewport()->width(), padding + code + padding + lines * entryLineHeight(option.font) + padding + 1};
}

void PieceTimelineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const PieceTimelineModel*>(index.model());
    if (!model)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect area = option.rect;
    const QPalette& palette = option.palette;
    const QFont bold = boldFont(option.font);
    const QFontMetrics boldMetrics(bold);

    // The piece code.
    const QFont code = codeFont(option.font);
    const int codeHeight = QFontMetrics(code).height();
    painter->setFont(code);
    painter->setPen(palette.color(QPalette::Text));
    painter->drawText(QRect(area.left() + padding, area.top() + padding, area.width() - 2 * padding, codeHeight),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());

    // The entries in a grid of equal columns, a line after another; a line after the first
    // begins with the arrow from the entry that ended the line before.
    const int top = area.top() + padding + codeHeight + padding;
    const int line = boldMetrics.height();
    const int entriesHeight = entryLineHeight(option.font);
    const int column = model->entryColumnWidth(option.font);
    const int perLine = m_view->entriesPerLine();
    const PieceTimelineModel::Timeline& entries = model->timeline(index.row());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Integer division gives the line and the remainder the place on it: with 3 per line, the
        // fourth entry (i = 3) is at place 0 of the second line.
        const int lineTop = top + int(i / perLine) * entriesHeight;
        const int place = int(i % perLine);
        int x = area.left() + place * (column + arrowBox);
        if (i > 0) {
            if (place == 0)
                x += arrowBox;
            paintArrow(*painter, QPointF(x - arrowBox, lineTop + (entriesHeight - arrowBox) / 2.0));
        }
        const int stage = entries.at(i).firstKey();
        // Centres disc, name and date as one block; at a bold height of 10 the block is 64 of 75
        // high and starts 5 down.
        const int entryTop = lineTop + (entriesHeight - (discSize + 2 * lineGap + 2 * line)) / 2;
        const QRect disc(x + (column - discSize) / 2, entryTop, discSize, discSize);
        painter->setPen(Qt::NoPen);
        painter->setBrush(AppTheme::stageAccent());
        painter->drawEllipse(disc);
        painter->setFont(glyphFont(option.font));
        painter->setPen(AppTheme::onStageAccent());
        painter->drawText(disc, Qt::AlignCenter, DrawerIcons::glyph(StageName::icon(stageOf(stage))));
        painter->setPen(palette.color(QPalette::Text));
        painter->setFont(bold);
        // QRect::bottom() is the last row inside the disc, hence the + 1 before the gap. Name and
        // date both get the bold height, as entryLineHeight() reckons.
        painter->drawText(QRect(x, disc.bottom() + 1 + lineGap, column, line), Qt::AlignCenter, model->stageName(stage));
        painter->setFont(option.font);
        painter->drawText(QRect(x, disc.bottom() + 1 + 2 * lineGap + line, column, line), Qt::AlignCenter,
                          PieceTimelineModel::dateText(entries.at(i).first()));
    }

    // The divider.
    painter->setPen(QPen(palette.color(QPalette::Mid), 1));
    painter->drawLine(area.left(), area.bottom(), area.right(), area.bottom());
    painter->restore();
}
