/*
 * Builds a user from an id given separately and a JSON object, throwing on the first field that
 * does not fit.
 */
#include "user_info.h"

#include "app/utils/account/json_fields.h"

#include <stdexcept>

UserInfo UserInfo::fromJson(const QString& id, const QJsonObject& data)
{
    using namespace json_fields;
    UserInfo user;
    user.id = id;
    user.name = requiredText(data, u"name");
    user.username = requiredText(data, u"username");
    user.contactNo = requiredText(data, u"contact_no");
    const auto access = data.value(u"access");
    if (!access.isObject())
        throw std::invalid_argument("\"access\" is not an object");
    const auto rights = access.toObject();
    for (auto it = rights.begin(); it != rights.end(); ++it) {
        // A right of the wrong type throws inside optionalInt; a null one comes back as none and
        // is refused below.
        const auto right = optionalInt(rights, it.key());
        if (!right)
            throw std::invalid_argument("\"access\" holds a value that is not an integer");
        user.access.insert(it.key(), *right);
    }
    return user;
}
