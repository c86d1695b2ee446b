#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QListView>
#include <QMap>
#include <QStyledItemDelegate>

// The pieces of one batch, one row each: its code and the stages it went through with their
// dates. Holds the timeline as the search built it; a batch of any size costs one list, not a
// widget per piece.
class PieceTimelineModel : public QAbstractListModel {
    Q_OBJECT
public:
    using Timeline = QList<QMap<int, QDateTime>>;
    enum Role { StageNamesRole = Qt::UserRole + 1, DatesRole };

    explicit PieceTimelineModel(QObject* parent = nullptr);

    void show(QString batchNo, QList<Timeline> pieces);
    // The company's names of the stages; "Loading..." until they are known.
    void nameStages(const QHash<int, QString>& names);

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the piece code; StageNamesRole and DatesRole: each entry's text, as shown.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const Timeline& timeline(int row) const { return m_pieces.at(row); }
    QString stageName(int stage) const;
    static QString dateText(const QDateTime& date);

    // The most entries any piece has: every row is as tall as the one that needs most lines.
    int longestTimeline() const { return m_longest; }
    // The widest column any entry needs in `font` (its disc, bold name or date), the same for
    // all entries so that they stand in a grid. Measured once per distinct name and date.
    int entryColumnWidth(const QFont& font) const;

private:
    QString m_batchNo;
    QList<Timeline> m_pieces;
    QHash<int, QString> m_names;
    int m_longest = 0;
    QList<int> m_stages;       // the stages the entries name, each once
    QList<QDateTime> m_dates;  // the entries' dates, each once
    mutable QHash<QString, int> m_columnWidths; // by font, until the pieces or names change
};

// The pieces shown down the dialog: every row the same height, so only the rows in sight are
// measured and painted. A row's entries wrap onto further lines within the view's width, so that
// every entry is in sight and the wheel scrolls only up and down.
class PieceTimelineView : public QListView {
    Q_OBJECT
public:
    explicit PieceTimelineView(QWidget* parent = nullptr);

    // How many entries stand on one line of a row: each line after the first begins with the
    // arrow from the line before.
    int entriesPerLine() const;
};

// Paints one piece: the code in bold at 20 points; a disc with the stage's icon, its name in bold
// and its date per entry, an arrow between entries; a divider under it all.
class PieceTimelineDelegate : public QStyledItemDelegate {
public:
    explicit PieceTimelineDelegate(PieceTimelineView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    PieceTimelineView* m_view;
};
