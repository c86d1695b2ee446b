#pragma once

#include <QString>

#include <functional>

namespace nav {

// How messages and yes/no questions reach the user. The window installs its own at start; the
// non-visual code asks through Navigator::prompts().
class UserPrompts {
public:
    virtual ~UserPrompts() = default;
    virtual void showMessage(const QString& message) = 0;
    // Returns at once; `onAnswer` is called with the answer, or never when the question is
    // closed without one.
    virtual void confirm(const QString& title, const QString& message, std::function<void(bool)> onAnswer) = 0;
};

} // namespace nav
