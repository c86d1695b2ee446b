/*
 * Ties three client requests to what opens for them. The editor request is answered with the saved
 * client, the details request ignores its placement because it opens a dialog, and the register
 * request passes the navigator a function that builds the view.
 */
#include "clients_openers.h"

#include "app/modules/clients/views/add_client.h"
#include "app/modules/clients/views/client_details.h"
#include "app/modules/clients/views/clients_view.h"
#include "app/widgets/screen_requests.h"
#include "app/widgets/screens.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/opener.h"

namespace ClientsOpeners {

void installOpeners()
{
    Screens::Answering<ClientEditorRequest>::install(
        [](ClientEditorRequest request) { return AddClient::getDialog(std::nullopt, request.type); });
    nav::Opener<ClientDetailsRequest>::install(
        [](const ClientDetailsRequest& request, nav::Placement) { (void)ClientDetails::getDialog(request.clientId); });
    // The inner function keeps its own copy of the request, so it doesn't depend on the reference
    // staying valid.
    nav::Opener<ClientRegisterRequest>::install([](const ClientRegisterRequest& request, nav::Placement placement) {
        nav::Navigator::instance().open(
            placement, [request] { return new ClientsView(request.type); }, request.placeholder().title);
    });
}

} // namespace ClientsOpeners
