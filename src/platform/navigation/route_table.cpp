#include "route_table.h"

namespace nav {

const RouteDefinition* RouteTable::find(const QString& name) const
{
    for (const RouteDefinition& route : m_routes)
        if (route.name == name)
            return &route;
    return nullptr;
}

std::optional<QString> RouteTable::resolve(const QString& name) const
{
    QString current = name;
    // Every redirect leads to another route, so a chain longer than the table is a loop.
    for (qsizetype hops = 0; hops <= m_routes.size(); ++hops) {
        const RouteDefinition* route = find(current);
        if (!route)
            return std::nullopt;
        std::optional<QString> next;
        for (const auto& guard : route->guards) {
            next = guard->redirect(current);
            if (next)
                break;
        }
        if (!next || *next == current)
            return current;
        current = *next;
    }
    return std::nullopt;
}

} // namespace nav
