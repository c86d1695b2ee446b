#pragma once

#include "app/utils/account/user_info.h"
#include "app/domain/constants.h"
#include "platform/pocketbase/record_service.h"
#include "platform/state/bound_task.h"
#include "platform/state/controller.h"
#include "platform/state/observable.h"

#include <QCoroTask>

#include <memory>

// The company's users as the server lists them, kept current by the realtime events of the
// users collection.
class UsersController : public rx::Controller, public std::enable_shared_from_this<UsersController> {
public:
    rx::RxList<UserInfo> users;
    rx::Rx<LoadingType> loadingType{LoadingType::inLoad};

    void onReady() override;
    QCoro::Task<void> load();
    // One realtime event of the users collection.
    void applyEvent(const pb::RealtimeEvent& event);
    // Deletes on the server, then drops the user's rows; a failure shows the server's message.
    QCoro::Task<void> deleteUser(UserInfo user);

private:
    rx::LatestLoad m_load;
};
