#pragma once

#include "app/widgets/screen_requests.h"
#include "platform/navigation/opener.h"
#include "platform/widgets/dialog_wait.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <utility>

class QDialog;

// Opening the screens of screen_requests.h. A module installs the screen for its request type at
// start-up with nav::Opener<Request>::install (or Screens::Answering, for a screen that answers);
// callers open it here, knowing the request alone.
namespace Screens {

// Shows a request's placeholder: a titled page placed as asked (nullptr then), or a dialog with
// its title (that dialog, deleted once it closes).
QDialog* showPlaceholder(const Placeholder& placeholder, nav::Placement placement);

// The installed screen for the request, else its placeholder. A page joins the stack as
// `placement` says; a dialog opens over the current page.
template <class Request>
void open(const Request& request, nav::Placement placement = nav::Placement::push)
{
    if (!nav::Opener<Request>::open(request, placement))
        showPlaceholder(request.placeholder(), placement);
}

// A screen that gives its caller what the user made there: its request names the type as
// `Answer`, and the handler completes, once the screen has closed, with that or with none.
template <class Request>
class Answering {
public:
    using Answer = std::optional<typename Request::Answer>;
    using Handler = std::function<QCoro::Task<Answer>(Request request)>;

    // Replaces any handler installed before; an empty one uninstalls. The screen opens through
    // Screens::open too, its answer dropped.
    static void install(Handler handler)
    {
        if (handler)
            nav::Opener<Request>::install(
                [handler](const Request& request, nav::Placement) { (void)handler(request); });
        else
            nav::Opener<Request>::install({});
        handler_() = std::move(handler);
    }
    static Handler handler() { return handler_(); }

private:
    static Handler& handler_()
    {
        static Handler handler;
        return handler;
    }
};

// What the installed screen answers once it has closed. Until one is installed the request's
// placeholder dialog opens, and the answer is none once it closes.
template <class Request>
QCoro::Task<typename Answering<Request>::Answer> ask(Request request)
{
    // A copy: the handler may install another while it runs.
    if (const typename Answering<Request>::Handler handler = Answering<Request>::handler()) {
        QCoro::Task<typename Answering<Request>::Answer> answering = handler(std::move(request));
        typename Answering<Request>::Answer answer = co_await std::move(answering);
        co_return answer;
    }
    co_await nav::dialogFinished(showPlaceholder(request.placeholder(), nav::Placement::push));
    co_return std::nullopt;
}

} // namespace Screens
