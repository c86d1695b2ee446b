/*
 * Creates controllers on demand and removes them by key, with scope disposal and reset both going
 * through removeKey so that started controllers get their onClose.
 */
#include "registry.h"

namespace rx {

Registry& Registry::instance()
{
    static Registry registry;
    return registry;
}

std::shared_ptr<Controller> Registry::instantiate(Entry& entry)
{
    if (entry.instance)
        return entry.instance;
    // onInit may register others, which can move the entry: hold the controller here.
    std::shared_ptr<Controller> controller = entry.factory();
    // Stored before onInit runs, so a lookup of the same key from inside onInit finds this
    // controller.
    entry.instance = controller;
    entry.factory = nullptr;
    controller->onInit();
    return controller;
}

bool Registry::removeKey(const QString& key)
{
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return false;
    const std::shared_ptr<Controller> started = found->instance;
    m_entries.erase(found);
    if (started)
        started->onClose();
    return true;
}

void Registry::disposeScope(int scope)
{
    // Keys are collected first because removal changes the hash being walked.
    QStringList keys;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (it->scope == scope)
            keys << it.key();
    for (const QString& key : keys)
        removeKey(key);
}

void Registry::reset()
{
    const QStringList keys = m_entries.keys();
    for (const QString& key : keys)
        removeKey(key);
}

} // namespace rx
