/*
 * Keeps the stack of open pages and moves between them. Each entry pairs a page with a registry
 * scope that is open while the page is built and disposed when the entry is removed. Going back or
 * replacing passes through leaveTop(), which may wait for the user's answer; close() and
 * offAllNamed() do not ask. A presenter, when set, shows the page, and routeChanged announces the
 * new top.
 */
#include "navigator.h"

#include "platform/state/registry.h"
#include "platform/core/log_categories.h"

#include <QDebug>

namespace nav {

namespace {
// Used while no window has installed its own: headless runs log what the user would be told.
class LoggedPrompts : public UserPrompts {
public:
    void showMessage(const QString& message) override { qCInfo(lcNavigation).noquote() << "message:" << message; }
    // The callback is never called, so without real prompts a page that reports unsaved work is
    // not left.
    void confirm(const QString& title, const QString&, std::function<void(bool)>) override
    {
        qCInfo(lcNavigation).noquote() << "question left unanswered:" << title;
    }
};
} // namespace

Navigator& Navigator::instance()
{
    static Navigator navigator;
    return navigator;
}

UserPrompts& Navigator::prompts()
{
    static LoggedPrompts logged;
    return m_prompts ? *m_prompts : logged;
}

QString Navigator::currentRoute() const
{
    return m_stack.isEmpty() ? QString() : m_stack.last().name;
}

QObject* Navigator::currentPage() const
{
    return m_stack.isEmpty() ? nullptr : m_stack.last().page.data();
}

bool Navigator::holds(const QObject* page) const
{
    // The null test keeps a null argument from matching an entry that has no page.
    for (const Page& entry : m_stack)
        if (page && entry.page == page)
            return true;
    return false;
}

bool Navigator::toNamed(const QString& name)
{
    const std::optional<QString> target = m_routes.resolve(name);
    if (!target) {
        qCWarning(lcNavigation).noquote() << "No route" << name;
        return false;
    }
    const RouteDefinition* route = m_routes.find(*target);
    enter(route->name, route->page, route->binding);
    return true;
}

bool Navigator::offAllNamed(const QString& name)
{
    // Checked before clearing, so an unknown name leaves the stack as it was.
    if (!m_routes.resolve(name))
        return false;
    clear();
    return toNamed(name);
}

void Navigator::push(const std::function<QObject*()>& build, const QString& name)
{
    enter(name, build, {});
}

void Navigator::replaceTop(const std::function<QObject*()>& build, const QString& name)
{
    leaveTop([this, build, name] {
        // The bottom page stays: [home, a] becomes [home, b], and [home] becomes [home, b] as
        // well.
        if (m_stack.size() > 1)
            popTop();
        enter(name, build, {});
    });
}

bool Navigator::replaceNamed(const QString& name)
{
    const std::optional<QString> target = m_routes.resolve(name);
    if (!target) {
        qCWarning(lcNavigation).noquote() << "No route" << name;
        return false;
    }
    leaveTop([this, name, target] {
        // A target already at the bottom is returned to, not opened twice: [home, a, b] becomes
        // [home]. Just b was asked about unsaved work.
        if (!m_stack.isEmpty() && m_stack.first().name == *target) {
            popTo(1);
            showTop();
            Q_EMIT routeChanged(currentRoute());
            return;
        }
        if (m_stack.size() > 1)
            popTop();
        toNamed(name);
    });
    return true;
}

void Navigator::open(Placement placement, const std::function<QObject*()>& build, const QString& name)
{
    if (placement == Placement::replaceTop)
        replaceTop(build, name);
    else
        push(build, name);
}

void Navigator::enter(const QString& name, const std::function<QObject*()>& build, const std::function<void()>& binding)
{
    const int scope = m_nextScope++;
    // The entry goes in before the build, so currentRoute() already names the new page while it is
    // being made; if the build throws, popTop() takes the entry out again and the error goes on.
    m_stack.append(Page{scope, name, nullptr});
    auto& registry = rx::Registry::instance();
    registry.openScope(scope);
    try {
        if (binding)
            binding();
        QObject* page = build ? build() : nullptr;
        registry.closeScope();
        m_stack.last().page = page;
        if (page && m_presenter)
            m_presenter->showPage(page);
    } catch (...) {
        registry.closeScope();
        popTop();
        throw;
    }
    Q_EMIT routeChanged(name);
}

bool Navigator::back()
{
    if (m_presenter && m_presenter->closeOverlay())
        return true;
    if (m_stack.size() < 2)
        return false;
    leaveTop([this] {
        if (m_stack.size() < 2)
            return;
        popTop();
        Q_EMIT routeChanged(currentRoute());
        showTop();
    });
    return true;
}

// Runs `leave` at once, or later on a yes, or not at all; callers that return true have not
// necessarily left the page.
void Navigator::leaveTop(std::function<void()> leave)
{
    auto* check = dynamic_cast<LeaveCheck*>(currentPage());
    const std::optional<LeaveCheck::Question> question = check ? check->unsavedWork() : std::nullopt;
    if (!question) {
        leave();
        return;
    }
    // The answer may come after the page has gone another way: then it leaves nothing.
    const QPointer<QObject> asked = currentPage();
    prompts().confirm(question->title, question->message, [this, asked, leave](bool yes) {
        if (yes && asked && currentPage() == asked)
            leave();
    });
}

void Navigator::showTop()
{
    if (m_presenter && currentPage())
        m_presenter->showPage(currentPage());
}

bool Navigator::close(const QObject* page)
{
    if (!page || m_stack.size() < 2)
        return false;
    for (int index = int(m_stack.size()) - 1; index >= 0; --index) {
        if (m_stack.at(index).page != page)
            continue;
        // Taken before remove() changes the size. Closing a in [home, a, b] leaves b on show, with
        // no signal.
        const bool top = index == m_stack.size() - 1;
        remove(index);
        if (top) {
            Q_EMIT routeChanged(currentRoute());
            showTop();
        }
        return true;
    }
    return false;
}

void Navigator::popTop()
{
    remove(int(m_stack.size()) - 1);
}

void Navigator::remove(int index)
{
    const Page removed = m_stack.takeAt(index);
    // deleteLater() waits for the event loop, so a page may close itself from its own handler; the
    // scope is disposed at once, before the page's destructor runs.
    if (removed.page)
        removed.page->deleteLater();
    rx::Registry::instance().disposeScope(removed.scope);
}

void Navigator::popTo(int depth)
{
    while (m_stack.size() > depth)
        popTop();
}

void Navigator::clear()
{
    popTo(0);
}

} // namespace nav
