#pragma once

#include <QString>

// The answer of an engine step that refused: no success, the message the user is shown, and
// nothing else filled in.
template <typename Response>
Response refusal(const QString& message)
{
    Response response;
    response.message = message;
    return response;
}
