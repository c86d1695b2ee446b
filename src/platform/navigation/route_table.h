#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace nav {

// A redirect hook run before a route is entered: the route to go to instead, or none to proceed.
class RouteGuard {
public:
    virtual ~RouteGuard() = default;
    virtual std::optional<QString> redirect(const QString& route) = 0;
};

// One named route: its binding (registers the page's controllers; may be empty), the builder of
// its page and its guards, asked in order.
struct RouteDefinition {
    QString name;
    std::function<QObject*()> page;
    std::function<void()> binding;
    QList<std::shared_ptr<RouteGuard>> guards;
};

class RouteTable {
public:
    RouteTable() = default;
    explicit RouteTable(QList<RouteDefinition> routes) : m_routes(std::move(routes)) {}

    const QList<RouteDefinition>& routes() const { return m_routes; }
    const RouteDefinition* find(const QString& name) const;

    // The route actually entered when `name` is asked for, after the guards' redirects; none
    // for an unknown route or a redirect that never settles.
    std::optional<QString> resolve(const QString& name) const;

private:
    QList<RouteDefinition> m_routes;
};

} // namespace nav
