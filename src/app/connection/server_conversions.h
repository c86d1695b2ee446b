#pragma once

#include "app/database/models/server_mappings.h"

namespace ServerRecord {
// The user whose id every outgoing record carries; fails when nobody is signed in.
QString signedInUserId();
} // namespace ServerRecord

// The outgoing conversions by the names the sync code uses: each record carries the signed-in user.
#define TARN_OUTGOING(Record, Extension, toServer, fromServer)                        \
    namespace Extension {                                                             \
    inline QJsonObject toServer(const Record& row, bool deleting = false)             \
    {                                                                                 \
        return ServerRecord::toRecord(row, ServerRecord::signedInUserId(), deleting); \
    }                                                                                 \
    }
TARN_SERVER_TABLES(TARN_OUTGOING)
#undef TARN_OUTGOING

namespace PreferenceInfoExtension {
inline QJsonObject toPocketbaseObj(const preference_info& row)
{
    return ServerRecord::toRecord(row, ServerRecord::signedInUserId());
}
} // namespace PreferenceInfoExtension
