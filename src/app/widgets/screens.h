#pragma once

#include "app/widgets/screen_requests.h"
#include "platform/navigation/opener.h"

// Opening the screens of screen_requests.h. A module installs the screen for its request type at
// start-up with nav::Opener<Request>::install; callers open it here, knowing the request alone.
namespace Screens {

// Shows a request's placeholder: a titled page placed as asked, or a dialog with its title.
void showPlaceholder(const Placeholder& placeholder, nav::Placement placement);

// The installed screen for the request, else its placeholder. A page joins the stack as
// `placement` says; a dialog opens over the current page.
template <class Request>
void open(const Request& request, nav::Placement placement = nav::Placement::push)
{
    if (!nav::Opener<Request>::open(request, placement))
        showPlaceholder(request.placeholder(), placement);
}

} // namespace Screens
