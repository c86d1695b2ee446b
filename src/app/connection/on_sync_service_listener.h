#pragma once

#include "app/domain/constants.h"

// Told when a full sync starts and when it stops (the app bar, the drawer, the dashboard and the
// registers reload on it).
class OnSyncServiceListener {
public:
    virtual ~OnSyncServiceListener() = default;
    virtual void onSyncServiceUpdate(SyncServiceStatus status) = 0;
};
