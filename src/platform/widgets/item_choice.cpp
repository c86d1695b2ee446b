#include "item_choice.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QEvent>
#include <QPair>

#include <utility>

namespace nav {

namespace {

// Tells an activation by the keyboard from one by the mouse: the mouse's choices arrive as
// clicks, so an activation right after mouse input (a double click, or a style that activates
// on a single click) is the same choice again. And tells the second half of a double click: when
// the first click's choice rebuilt the items, the toolkit no longer matches the double click to
// the pressed item and turns it into a new press and click, which is the same choice again too.
class ChoiceSource : public QObject {
public:
    explicit ChoiceSource(QAbstractItemView* view) : QObject(view)
    {
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }
    bool byMouse = false;
    bool inDoubleClick = false;

    // Whether a click on `index` is a choice of its own, and not the second half of a double
    // click on the cell the first half chose.
    bool isNewChoice(const QModelIndex& index)
    {
        const QPair<int, int> cell{index.row(), index.column()};
        const bool again = std::exchange(inDoubleClick, false) && cell == m_lastClicked;
        m_lastClicked = cell;
        return !again;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            inDoubleClick = false;
            byMouse = true;
            break;
        case QEvent::MouseButtonDblClick:
            inDoubleClick = true;
            byMouse = true;
            break;
        case QEvent::MouseButtonRelease:
            byMouse = true;
            break;
        case QEvent::KeyPress:
            byMouse = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPair<int, int> m_lastClicked{-1, -1};
};

} // namespace

void onItemChosen(QAbstractItemView* view, std::function<void(const QModelIndex&)> chosen)
{
    auto* source = new ChoiceSource(view);
    QObject::connect(view, &QAbstractItemView::clicked, source, [source, chosen](const QModelIndex& index) {
        if (source->isNewChoice(index))
            chosen(index);
    });
    QObject::connect(view, &QAbstractItemView::activated, source, [source, chosen](const QModelIndex& index) {
        if (!source->byMouse)
            chosen(index);
    });
}

void onDayChosen(QCalendarWidget* calendar, std::function<void(const QDate&)> chosen)
{
    // The days are an item view inside the calendar; its input tells the mouse from the keyboard.
    auto* source = new ChoiceSource(calendar->findChild<QAbstractItemView*>());
    QObject::connect(calendar, &QCalendarWidget::clicked, source, chosen);
    QObject::connect(calendar, &QCalendarWidget::activated, source, [source, chosen](const QDate& day) {
        if (!source->byMouse)
            chosen(day);
    });
}

} // namespace nav
