#pragma once

#include "controller.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeinfo>

namespace rx {

// A lookup of a controller that nobody registered.
class NotRegistered : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The process-wide store of controllers, one per type and tag. A controller is registered at
// once (put) or as a factory made at its first lookup (lazyPut). Tags tell apart copies of one
// type that live side by side; they have 5 or 15 characters.
//
// While a scope is open (a route being entered), everything registered belongs to that scope and
// is removed, with its onClose, when the scope is disposed (the route leaves the stack).
class Registry {
public:
    static Registry& instance();

    // Registers `offered` and starts it, unless one is registered already: then that one is
    // handed back and `offered` is dropped unstarted.
    template <class T>
    std::shared_ptr<T> put(std::shared_ptr<T> offered, const QString& tag = {})
    {
        const QString k = key<T>(tag);
        if (auto found = m_entries.find(k); found != m_entries.end())
            return std::static_pointer_cast<T>(instantiate(*found));
        m_entries.insert(k, Entry{offered, {}, m_openScope});
        static_cast<Controller&>(*offered).onInit();
        return offered;
    }

    // Registers a factory; the controller is made and started at its first lookup. A type and
    // tag already registered keep what they have.
    template <class T>
    void lazyPut(std::function<std::shared_ptr<T>()> factory, const QString& tag = {})
    {
        const QString k = key<T>(tag);
        if (m_entries.contains(k))
            return;
        m_entries.insert(k, Entry{nullptr, [factory] { return std::shared_ptr<Controller>(factory()); }, m_openScope});
    }

    // The registered controller, made now when it was registered lazily; NotRegistered otherwise.
    template <class T>
    std::shared_ptr<T> find(const QString& tag = {})
    {
        const QString k = key<T>(tag);
        auto found = m_entries.find(k);
        if (found == m_entries.end())
            throw NotRegistered("No controller is registered as " + k.toStdString());
        return std::static_pointer_cast<T>(instantiate(*found));
    }

    template <class T>
    bool isRegistered(const QString& tag = {}) const
    {
        return m_entries.contains(key<T>(tag));
    }

    // Removes it and runs its onClose when it was started; false when nothing was registered.
    template <class T>
    bool remove(const QString& tag = {})
    {
        return removeKey(key<T>(tag));
    }

    // Scopes: registrations made between open and close belong to `scope` (a positive number).
    void openScope(int scope) { m_openScope = scope; }
    void closeScope() { m_openScope = 0; }
    // Removes everything that belongs to `scope`.
    void disposeScope(int scope);
    // Removes everything.
    void reset();

private:
    struct Entry {
        std::shared_ptr<Controller> instance;
        std::function<std::shared_ptr<Controller>()> factory;
        int scope = 0;
    };

    template <class T>
    static QString key(const QString& tag)
    {
        static_assert(std::is_base_of_v<Controller, T>, "the registry keeps controllers");
        if (!tag.isEmpty() && tag.size() != 5 && tag.size() != 15)
            throw std::invalid_argument("A controller's tag has 5 or 15 characters");
        return QString::fromLatin1(typeid(T).name()) + QLatin1Char('#') + tag;
    }

    std::shared_ptr<Controller> instantiate(Entry& entry);
    bool removeKey(const QString& key);

    QHash<QString, Entry> m_entries;
    int m_openScope = 0;
};

} // namespace rx
