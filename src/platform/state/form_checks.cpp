/*
 * Tests typed text against fixed patterns, each built once at its first use and kept for later
 * calls.
 */
#include "form_checks.h"

#include <QRegularExpression>

bool rx::FormChecks::isEmail(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(([^<>()\[\]\\.,;:\s@"]+(\.[^<>()\[\]\\.,;:\s@"]+)*)|(".+"))@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\])|(([a-zA-Z\-0-9]+\.)+[a-zA-Z]{2,}))$)"));
    return pattern.match(text).hasMatch();
}

bool rx::FormChecks::isPhoneNumber(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[+]*[(]{0,1}[0-9]{1,4}[)]{0,1}[-\s\./0-9]*$)"));
    // The pattern alone would accept one digit; the size, counting blanks and signs too, sets the
    // bounds.
    return text.size() >= 9 && text.size() <= 16 && pattern.match(text).hasMatch();
}
