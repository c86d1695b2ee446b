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
    if (!m_stack.isEmpty())
        popTop();
    enter(name, build, {});
}

bool Navigator::replaceNamed(const QString& name)
{
    if (!m_routes.resolve(name)) {
        qCWarning(lcNavigation).noquote() << "No route" << name;
        return false;
    }
    if (!m_stack.isEmpty())
        popTop();
    return toNamed(name);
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
    popTop();
    Q_EMIT routeChanged(currentRoute());
    if (m_presenter && currentPage())
        m_presenter->showPage(currentPage());
    return true;
}

void Navigator::popTop()
{
    const Page top = m_stack.takeLast();
    if (top.page)
        top.page->deleteLater();
    rx::Registry::instance().disposeScope(top.scope);
}

void Navigator::clear()
{
    while (!m_stack.isEmpty())
        popTop();
}

} // namespace nav
