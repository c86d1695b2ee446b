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
// An outlined button takes the filled one's green when it has the focus, as under the mouse.
// A two-way switch (an outlined or #segment button that is checked) keeps its choice shown
// when it has the focus: the focus only rings a chosen half; the halves of a type switch take
// the switch's own size, not a lone button's.
// A flat tool button has no face of its own: its words are read against the page behind it.
// A scroll bar's handle is the darker part, on a light track: the style's own draws both from
// one colour, the handle the lighter, so that it looked reversed.
// Words laid inside a button (a list's row, a stage tile, a switch's half) sit on a light face
// of its own; unnamed, they would take the black button's white words. A chosen batch's chip
// has no face: it lies on the black button and takes its white words. A stock figure's chip is
// light grey, and red when there is nothing to give.
const char* styleSheet = R"(
QPushButton { background: black; color: white; border: none; border-radius: 3px; min-width: 100px; min-height: 40px; padding: 0 12px; }
QPushButton:hover { background: rgba(76, 175, 80, 102); }
QPushButton:focus, QPushButton:pressed { background: #4caf50; }
QPushButton[outlined=true] { background: white; color: black; border: 1px solid black; }
QPushButton[outlined=true]:hover { background: rgba(76, 175, 80, 102); }
QPushButton[outlined=true]:focus, QPushButton[outlined=true]:pressed { background: #4caf50; }
QPushButton[outlined=true]:checked { background: #c8e6c9; font-weight: bold; }
QPushButton[outlined=true]:checked:focus { background: #c8e6c9; border: 2px solid #4caf50; }
QPushButton QLabel { color: black; }
QLabel#StockChip { background: #e0e0e0; color: black; border-radius: 10px; padding: 2px 10px; min-width: 14px; }
QLabel#StockChip[empty=true] { background: #d32f2f; color: white; }
QPushButton#BomBatchSelect QLabel#Chip { color: white; font-size: 12pt; border: 1px solid #bdbdbd; border-radius: 8px; padding: 1px 6px; background: transparent; }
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
#syncStateIcon { background: white; border-radius: 4px; padding: 0 2px; }
#syncStateIcon[synced=true] { color: #43a047; }
#syncStateIcon[synced=false] { color: #fbc02d; }
QToolButton#deleteRow { color: #d32f2f; border: none; font-size: 16px; }
QToolButton#AddImageButton { background: white; color: black; border: 1px dashed #9e9e9e; border-radius: 4px; }
QToolButton#DeleteMark { background: transparent; color: #d32f2f; border: none; font-size: 14px; }
QPushButton#segment { background: white; color: black; border: 1px solid black; min-width: 0; min-height: 28px; }
QPushButton#segment:focus { border: 2px solid #4caf50; }
QPushButton#segment:checked { background: #c8e6c9; font-weight: bold; }
QLabel#segmentLabel { font-size: 15px; font-weight: normal; }
QLabel#segmentLabel[labelSize="12"] { font-size: 12px; }
QLabel#segmentLabel[labelSize="10"] { font-size: 10px; }
QLabel#segmentLabel[chosen=true] { font-weight: bold; }
#readOnlyNotice { color: #d32f2f; }
#fieldError { color: #d32f2f; }
QLabel#fieldLabel { font-size: 14px; }
#Remaining[met=true] { color: #2e7d32; }
#Remaining[met=false] { color: #d32f2f; }
#stageDisc { background: #448aff; color: white; border-radius: 20px; }
QScrollBar:vertical { background: #eeeeee; width: 12px; margin: 0; }
QScrollBar:horizontal { background: #eeeeee; height: 12px; margin: 0; }
QScrollBar::handle:vertical { background: #9e9e9e; border-radius: 4px; min-height: 24px; margin: 2px; }
QScrollBar::handle:horizontal { background: #9e9e9e; border-radius: 4px; min-width: 24px; margin: 2px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: #616161; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
#dateStockTable QHeaderView::section { background: #e0e0e0; color: black; border: none; border-right: 1px solid #bdbdbd; border-bottom: 1px solid #bdbdbd; padding: 4px; }
)";

} // namespace

QColor AppTheme::summaryRow()
{
    return QColor(0xe0, 0xe0, 0xe0);
}

QColor AppTheme::stageAccent()
{
    return QColor(0x44, 0x8a, 0xff);
}

QColor AppTheme::onStageAccent()
{
    return QColor(Qt::white);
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
