#pragma once

#include <QString>

// The codes new rows get: record ids and the next number of a numbered series.
struct RecordCodes {
    // A record id: `length` characters from a-z and 0-9, drawn from the system's cryptographic
    // generator, so ids made in one burst do not collide.
    static QString generateRandomString(int length = 15);

    // The number after `last`: its last run of digits counted up and zero-padded to its width,
    // everything around it kept (INV-2024-001 -> INV-2024-002, P_999 -> P_1000); "" when there
    // is no run of digits or it is too long to count.
    static QString generateNextNumber(const QString& last);
};
