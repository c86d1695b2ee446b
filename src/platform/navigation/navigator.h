#pragma once

#include "opener.h"
#include "route_table.h"
#include "user_prompts.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace nav {

// Shows what the navigator decides; the window implements it. Without one (headless use) pages
// are made and kept, but shown nowhere.
class PagePresenter {
public:
    virtual ~PagePresenter() = default;
    virtual void showPage(QObject* page) = 0;
    // Closes the topmost dialog or pop-up message; false when none is open.
    virtual bool closeOverlay() = 0;
};

// A page that may hold work not yet saved. Leaving it by a step back, or by another page taking
// its place, asks the user first while unsavedWork() gives a question; a page that closes itself
// once its work is saved leaves through Navigator::remove and is not asked about.
class LeaveCheck {
public:
    struct Question {
        QString title;
        QString message;
    };
    virtual ~LeaveCheck() = default;
    virtual std::optional<Question> unsavedWork() const = 0;
};

// The stack of pages. Entering a route runs its guards, then its binding, then builds its page;
// controllers registered meanwhile belong to the route and are removed when it leaves the stack.
class Navigator : public QObject {
    Q_OBJECT
public:
    static Navigator& instance();

    void setRoutes(RouteTable routes) { m_routes = std::move(routes); }
    const RouteTable& routes() const { return m_routes; }
    void setPresenter(PagePresenter* presenter) { m_presenter = presenter; }
    void setPrompts(UserPrompts* prompts) { m_prompts = prompts; }
    // The installed prompts; a missing one logs the message and answers nothing.
    UserPrompts& prompts();

    // The name of the top page ("" for none); during a route's build, that route's name.
    QString currentRoute() const;
    QObject* currentPage() const;
    int depth() const { return int(m_stack.size()); }
    // Whether `page` stands on the stack.
    bool holds(const QObject* page) const;

    // Enters a route on top of the stack; false for an unknown route.
    bool toNamed(const QString& name);
    // Removes every page, then enters the route.
    bool offAllNamed(const QString& name);
    // Pushes a page that is no route; what its build registers goes with it.
    void push(const std::function<QObject*()>& build, const QString& name = {});
    // Puts a page that is no route in the top page's place; what the old page registered leaves
    // with it, before the new page is built. The bottom page (the home page) stays: over it, and
    // on an empty stack, the page goes on top, so that a step back or a save returns there.
    void replaceTop(const std::function<QObject*()>& build, const QString& name = {});
    // The same for a route; false for an unknown route, which leaves the stack as it was. The
    // bottom page's own route goes back down to it rather than stacking a second copy.
    bool replaceNamed(const QString& name);
    // push or replaceTop, as asked.
    void open(Placement placement, const std::function<QObject*()>& build, const QString& name = {});
    // One step back: closes the topmost dialog or message, else removes the top page when
    // another lies below it. False when there was nothing to close.
    bool back();
    // Removes `page` from the stack wherever it stands, leaving dialogs and messages open: a
    // screen that ends itself after a late answer closes itself, not whatever lies on top by
    // then. The page below shows when it was the top one. False when `page` is not on the
    // stack or is its only page.
    bool close(const QObject* page);
    // Removes every page (tests, sign-out of the process).
    void clear();

Q_SIGNALS:
    void routeChanged(const QString& route);

private:
    struct Page {
        int scope;
        QString name;
        QPointer<QObject> page;
    };
    void enter(const QString& name, const std::function<QObject*()>& build, const std::function<void()>& binding);
    void popTop();
    void remove(int index);
    void popTo(int depth);
    void showTop();
    // Runs `leave` at once, or after the user agreed to drop the top page's unsaved work.
    void leaveTop(std::function<void()> leave);

    RouteTable m_routes;
    PagePresenter* m_presenter = nullptr;
    UserPrompts* m_prompts = nullptr;
    QList<Page> m_stack;
    int m_nextScope = 1;
};

} // namespace nav
