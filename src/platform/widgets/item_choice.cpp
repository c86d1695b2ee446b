#include "item_choice.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QEvent>

namespace nav {

namespace {

// Tells an activation by the keyboard from one by the mouse: the mouse's choices arrive as
// clicks, so an activation right after mouse input (a double click, or a style that activates
// on a single click) is the same choice again.
class ChoiceSource : public QObject {
public:
    explicit ChoiceSource(QAbstractItemView* view) : QObject(view)
    {
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }
    bool byMouse = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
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
};

} // namespace

void onItemChosen(QAbstractItemView* view, std::function<void(const QModelIndex&)> chosen)
{
    auto* source = new ChoiceSource(view);
    QObject::connect(view, &QAbstractItemView::clicked, source, chosen);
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
