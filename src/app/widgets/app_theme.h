#pragma once

class QApplication;

// The application's look: Open Sans at 13 pixels, black and white, green focus and hover.
namespace AppTheme {
// Loads Open Sans (Debian's fonts-open-sans) and sets the font, palette and style sheet.
void apply(QApplication& app);
} // namespace AppTheme
