#pragma once

class QApplication;
class QColor;

// The application's look: Open Sans at 13 pixels, black and white, green focus and hover.
namespace AppTheme {
// Loads Open Sans (Debian's fonts-open-sans) and sets the font, palette and style sheet.
void apply(QApplication& app);
// The grey of a summary line ("Total") and of the headings drawn over it.
QColor summaryRow();
// The blue of a piece's stage discs and the arrows between them, and the colour drawn on it.
QColor stageAccent();
QColor onStageAccent();
} // namespace AppTheme
