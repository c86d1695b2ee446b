#include "app_theme.h"
#include "app/domain/log_categories.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFontDatabase>
#include <QPalette>

namespace {

QString loadOpenSans()
{
    const QDir folder(QStringLiteral("/usr/share/fonts/truetype/open-sans"));
    QString family;
    for (const QString& file : folder.entryList({QStringLiteral("OpenSans-*.ttf")}, QDir::Files)) {
        const int id = QFontDatabase::addApplicationFont(folder.filePath(file));
        if (id >= 0 && family.isEmpty())
            family = QFontDatabase::applicationFontFamilies(id).value(0);
    }
    if (family.isEmpty())
        qCWarning(lcApp) << "Open Sans is not installed; the system font is used";
    return family;
}

// Words are black by the palette; a rule giving every widget black words would also reach the
// buttons that no rule below names, leaving black words on their black face.
// A two-way switch (an outlined or #segment button that is checked) keeps its choice shown
// when the focus is elsewhere: the focus only rings a button, the choice fills it; the halves
// of a type switch take the switch's own size, not a lone button's.
// A flat tool button has no face of its own: its words are read against the page behind it.
// Words laid inside a button (a list's row, a stage tile, a switch's half) sit on a light face
// of its own; unnamed, they would take the black button's white words.
const char* styleSheet = R"(
QPushButton { background: black; color: white; border: none; border-radius: 3px; min-width: 100px; min-height: 40px; padding: 0 12px; }
QPushButton:hover { background: rgba(76, 175, 80, 102); }
QPushButton:focus, QPushButton:pressed { background: #4caf50; }
QPushButton[outlined=true] { background: white; color: black; border: 1px solid black; }
QPushButton[outlined=true]:hover { background: rgba(76, 175, 80, 102); }
QPushButton[outlined=true]:pressed { background: #4caf50; }
QPushButton[outlined=true]:focus { border: 2px solid #4caf50; }
QPushButton[outlined=true]:checked { background: #c8e6c9; font-weight: bold; }
QPushButton[outlined=true]:checked:focus { background: #c8e6c9; border: 2px solid #4caf50; }
QPushButton QLabel { color: black; }
#TypeToggle QPushButton { min-width: 0; min-height: 0; padding: 0 4px; }
QToolButton[autoRaise=true] { color: black; background: transparent; border: none; padding: 2px 4px; }
QToolButton[autoRaise=true]:hover { background: rgba(76, 175, 80, 102); }
QLineEdit, QComboBox, QDateEdit, QSpinBox, QDoubleSpinBox { border: 1px solid #9e9e9e; border-radius: 4px; padding: 4px 6px; font-size: 14px; background: white; }
QLineEdit:focus, QComboBox:focus, QSpinBox:focus, QDoubleSpinBox:focus { border: 2px solid #4caf50; border-radius: 0; }
#settingsBody { background: #eeeeee; }
#settingsCard { background: white; }
#settingsCardRule { background: black; }
#settingsTile { border-bottom: 1px solid #bdbdbd; }
#settingsTile:focus { background: rgba(76, 175, 80, 102); }
#settingsTileIcon { background: #2196f3; color: white; border-radius: 18px; font-size: 18px; }
#syncStateIcon[synced=true] { color: #43a047; }
#syncStateIcon[synced=false] { color: #fbc02d; }
QToolButton#deleteRow { color: #d32f2f; border: none; font-size: 16px; }
QToolButton#AddImageButton { background: white; color: black; border: 1px dashed #9e9e9e; border-radius: 4px; }
QToolButton#DeleteMark { background: transparent; color: #d32f2f; border: none; font-size: 14px; }
QPushButton#segment { background: white; color: black; border: 1px solid black; min-width: 0; min-height: 28px; }
QPushButton#segment:focus { border: 2px solid #4caf50; }
QPushButton#segment:checked { background: #c8e6c9; font-weight: bold; }
#readOnlyNotice { color: #d32f2f; }
#fieldError { color: #d32f2f; }
#Remaining[met=true] { color: #2e7d32; }
#Remaining[met=false] { color: #d32f2f; }
#stageDisc { background: #448aff; color: white; border-radius: 20px; }
#dateStockTable QHeaderView::section { background: #e0e0e0; color: black; border: none; border-right: 1px solid #bdbdbd; border-bottom: 1px solid #bdbdbd; padding: 4px; }
)";

} // namespace

QColor AppTheme::summaryRow()
{
    return QColor(0xe0, 0xe0, 0xe0);
}

void AppTheme::apply(QApplication& app)
{
    const QString family = loadOpenSans();
    QFont font = family.isEmpty() ? app.font() : QFont(family);
    font.setWeight(QFont::Normal);
    font.setPixelSize(13);
    app.setFont(font);
    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Button, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x4c, 0xaf, 0x50));
    app.setPalette(palette);
    // Buttons are black, but table headers and scroll bars draw with the same role: they keep a
    // light face so their labels and handles stay visible.
    QPalette light = palette;
    light.setColor(QPalette::Button, QColor(0xf5, 0xf5, 0xf5));
    light.setColor(QPalette::ButtonText, Qt::black);
    app.setPalette(light, "QHeaderView");
    app.setPalette(light, "QScrollBar");
    app.setStyleSheet(QString::fromLatin1(styleSheet));
}
