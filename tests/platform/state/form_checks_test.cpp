/*
 * Runs tables of texts through the e-mail and phone number checks, each entry saying whether the
 * text must be taken. Refused entries lie close to taken ones, so a loosened rule or a shifted
 * limit shows.
 */
#include "platform/state/form_checks.h"

#include <gtest/gtest.h>

namespace {

TEST(FormChecksTest, EmailsAreTakenByTheirLocalPartAndDomain)
{
    // A quoted local part may hold a blank, a bare one may not. An address in brackets passes
    // without the letters a domain name must end in.
    const struct {
        const char* text;
        bool taken;
    } cases[] = {
        {"owner@example.com", true},
        {"first.last@mail.example.in", true},
        {"\"any text\"@example.com", true},
        {"someone@[10.0.0.1]", true},
        {"", false},
        {"owner@example", false}, // no dot in the domain
        {"owner@example.c", false}, // one letter at the end
        {"first..last@example.com", false},
        {"owner example@example.com", false},
        {" owner@example.com", false}, // blanks are the caller's to trim
    };
    for (const auto& c : cases)
        EXPECT_EQ(rx::FormChecks::isEmail(QString::fromUtf8(c.text)), c.taken) << c.text;
}

TEST(FormChecksTest, PhoneNumbersAreNineToSixteenCharactersOfDigitsAndSeparators)
{
    // Separators count towards the length: "+91 98765 43210" has 12 digits but 15 characters.
    // "98765-abc-12" has a fitting 12 characters and fails on its letters.
    const struct {
        const char* text;
        bool taken;
    } cases[] = {
        {"987654321", true}, // nine
        {"+91 98765 43210", true},    {"(022) 2345-6789", true},
        {"1234567890123456", true}, // sixteen
        {"98765432", false}, // eight
        {"12345678901234567", false}, // seventeen
        {"98765-abc-12", false},      {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rx::FormChecks::isPhoneNumber(QString::fromUtf8(c.text)), c.taken) << c.text;
}

} // namespace
