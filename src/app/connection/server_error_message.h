#pragma once

#include <QString>
#include <exception>
#include <optional>

// The four fixed messages a failed exchange with the server is shown as.
namespace ServerErrorMessage {

inline const QString network =
    QStringLiteral("Network issue: Unable to connect to server. Please check your internet connection.");
inline const QString timeout =
    QStringLiteral("Request timeout: The server took too long to respond. Please try again later.");
inline const QString serverPrefix = QStringLiteral("Server error: ");
inline const QString unexpected = QStringLiteral("An unexpected error occurred. Please contact admin");

// The message for `error`: no connection (refused, unreachable, dropped) or an answer that is
// not what was asked for (pb::UnexpectedAnswer: a page that is no page, a record that is not the
// one asked for) gives the network message and a time-out the time-out message, whether or not
// the record-server client wrapped them; a protocol failure of the HTTP layer gives "Server error: " and its text;
// a failure of the device's own store its message (sql::storeProblem); anything else, a refusal
// of the server included, the unexpected-error message.
QString forError(const std::exception& error);
QString forCurrentException();

// A refusal of the record server on a form: the first entry of the "data" object of the
// error's response, as its key, ": " and its "message"; none for any other failure.
std::optional<QString> firstFieldMessage(const std::exception& error);

} // namespace ServerErrorMessage
