#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The code of one piece, printed on its label and typed by the scanner: the batch number, "-" and
// the piece number from 1. A batch number may itself hold "-", so a code splits at its last "-".
struct PieceCode {
    QString batchNo;
    std::optional<int> pieceNo; // none when the last part is not a whole number

    bool operator==(const PieceCode&) const = default;

    // None for a text without "-". The last part is the piece number when it is made of digits
    // only (leading zeros allowed) and fits an int; everything before the last "-" is the batch number.
    static std::optional<PieceCode> split(QStringView code);
};

// "B-7" and 12 give "B-7-12".
QString pieceCode(QStringView batchNo, int pieceNo);
