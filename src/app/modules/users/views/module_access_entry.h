#pragma once

#include <QString>

#include <array>

// One row of the user editor's rights matrix: what it shows, its create, read, update and
// delete ticks, and the key of `access` it grants.
struct ModuleAccessEntry {
    QString label;
    std::array<bool, 4> flags{};
    QString key;

    // The row's bits (create 1, read 2, update 4, delete 8).
    int bits() const
    {
        int value = 0;
        for (int i = 0; i < 4; ++i)
            value |= flags[std::size_t(i)] ? 1 << i : 0;
        return value;
    }
    void setBits(int value)
    {
        for (int i = 0; i < 4; ++i)
            flags[std::size_t(i)] = (value & (1 << i)) != 0;
    }
};
