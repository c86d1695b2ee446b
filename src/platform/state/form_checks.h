#pragma once

#include <QString>

// The checks that forms of several screens make on a typed text, each form with its own
// messages.
namespace rx::FormChecks {

// Local part: dot-separated runs of allowed characters, or any quoted text; domain: an IPv4
// address in brackets, or labels ending in at least two letters.
bool isEmail(const QString& text);
// 9 to 16 characters: an optional "+", an optional area code in brackets, then digits with
// blanks, dashes, dots or slashes between them.
bool isPhoneNumber(const QString& text);

} // namespace rx::FormChecks
