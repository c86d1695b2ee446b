#pragma once

#include <functional>
#include <utility>

namespace nav {

// How a page opened on request joins the stack; a dialog opens over the page either way.
enum class Placement {
    push, // on top of the current page
    replaceTop, // in the current page's place, so the stack does not grow
};

// A screen that one part of the application opens and another provides, keyed by the type of
// its request (the parameters it opens with). The providing module installs its handler at
// start-up; the caller needs to know the request type alone, never the screen.
template <class Request>
class Opener {
public:
    using Handler = std::function<void(const Request& request, Placement placement)>;

    // Replaces any handler installed before; an empty one uninstalls.
    static void install(Handler handler) { handler_() = std::move(handler); }
    static bool installed() { return bool(handler_()); }
    // Runs the installed handler; false (and nothing shown) when none is installed.
    static bool open(const Request& request, Placement placement)
    {
        if (!handler_())
            return false;
        // A copy: the handler may install another while it runs.
        const Handler handler = handler_();
        handler(request, placement);
        return true;
    }

private:
    static Handler& handler_()
    {
        static Handler handler;
        return handler;
    }
};

} // namespace nav
