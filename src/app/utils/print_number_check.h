#pragma once

#include <QString>

// Whether every piece number that the text "1,3,5-8" names lies from 1 to `pieceCount`, checked
// on the numbers as written, before anything is expanded: "1-2000000000" is refused for a batch
// of 10 without listing two thousand million numbers. Parts that are no whole numbers are left
// to Utils::parsePrintNumberInput to refuse, as are ranges that name nothing ("3-2").
bool printNumbersWithinBatch(const QString& text, int pieceCount);
