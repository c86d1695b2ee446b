/*
 * Builds and runs the settings dialog that edits one label print configuration. getDialog loads
 * the stored configuration into the observable `config`, buildForm makes controls that write into
 * it, and a change to it leads to refreshBarcodeWidths, so the widths on offer follow the other
 * fields. The size fields keep their own text and pass on only valid numbers, which is why save
 * checks the form and not just `config`. Edits stay in memory until save writes them as JSON text,
 * while the preview draws from `config` with unsaved edits included.
 */
#include "label_print_config_view.h"

#include "app/database/models/preference_db.h"
#include "app/modules/settings/controllers/settings_access.h"
#include "app/utils/label_content.h"
#include "app/widgets/hk_app_bar.h"
#include "app/widgets/hk_dialog.h"
#include "app/widgets/form_line_edit.h"
#include "app/widgets/label_capture.h"
#include "app/widgets/label_view.h"
#include "app/widgets/get_views.h"
#include "app/domain/log_categories.h"
#include "platform/widgets/asker.h"
#include "platform/widgets/dialog_wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

using Choices = QList<std::pair<QString, QVariant>>;

// `to` is included when the step lands on it: sizes(10, 30, 2) gives 10, 12 and so on up to 30,
// eleven choices. The suffix goes into the text alone; with "ms" the size 100 reads "100ms" but
// its value stays the int 100.
Choices sizes(int from, int to, int step, const QString& suffix = {})
{
    Choices choices;
    for (int size = from; size <= to; size += step)
        choices.append({QString::number(size) + suffix, size});
    return choices;
}

// A drop-down over `choices`; a stored value that is none of them is shown as one more choice.
QComboBox* dropDown(const Choices& choices, const QVariant& current, std::function<void(const QVariant&)> onPick,
                    QWidget* parent)
{
    auto* box = new QComboBox(parent);
    for (const auto& [text, value] : choices)
        box->addItem(text, value);
    int index = box->findData(current);
    // findData gives -1 for a value that is not among the items, and so for an empty `choices`
    // too; the box then holds at least the current value.
    if (index < 0) {
        box->addItem(current.toString(), current);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
    // `activated` comes only from a pick by the user, not from setCurrentIndex, so selecting an
    // item in code never writes into the configuration. The data is read at the pick, so items
    // that were replaced after this call still deliver their own values.
    QObject::connect(box, &QComboBox::activated, box, [box, onPick](int picked) { onPick(box->itemData(picked)); });
    return box;
}

} // namespace

LabelPrintConfigView::LabelPrintConfigView() = default;

QCoro::Task<void> LabelPrintConfigView::open()
{
    // The new object has no parent, which getDialog takes to mean that it must tie the object to
    // the dialog or delete it.
    return (new LabelPrintConfigView())->getDialog();
}

QCoro::Task<void> LabelPrintConfigView::getDialog()
{
    // The object may be destroyed while the preference is being read, so `self` is checked after
    // the wait before any member is touched.
    QPointer<LabelPrintConfigView> self(this);
    const rx::Owner asker = nav::askingScreen();
    const std::optional<LabelPrintConfig> stored = co_await LabelPrintConfig::fromPref();
    if (!self)
        co_return;
    // A parent means that the caller owns the object. Without one it is deleted here if no dialog
    // opens, and otherwise handed to the dialog below.
    const bool ownedByCaller = parent() != nullptr;
    if (!asker.alive()) {
        if (!ownedByCaller)
            deleteLater();
        co_return;
    }
    // With nothing stored, the defaults of LabelPrintConfig apply. This has to come before
    // buildForm, which takes the controls' starting values from `config`.
    config.set(stored.value_or(LabelPrintConfig{}));

    auto* scroll = buildForm();
    auto* cancel = GetViews::dialogButton(QStringLiteral("Cancel"), true);
    auto* preview = GetViews::dialogButton(QStringLiteral("Preview Label"), false);
    auto* saveButton = GetViews::dialogButton(QStringLiteral("Save"), false);
    // The configuration is the company's: only who holds the settings right changes it.
    saveButton->setEnabled(SettingsAccess::canChangeCompanySettings());
    QWidget* parent = GetViews::frontWindow();
    m_dialog =
        new HkDialog(QStringLiteral("Label Print Config"), scroll, {cancel, preview, saveButton}, 500, 600, parent);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    // As a child the object is deleted together with the dialog, which deletes itself on closing.
    // An object that the caller owns outlives it, and m_dialog then turns null.
    if (!ownedByCaller)
        setParent(m_dialog);
    connect(cancel, &QPushButton::clicked, m_dialog, &QDialog::reject);
    connect(preview, &QPushButton::clicked, this, [this] { showLabelPreview(config()); });
    connect(saveButton, &QPushButton::clicked, this, &LabelPrintConfigView::save);
    m_dialog->open();
}

// Asks the size validators about the current text, width before height, and returns the first
// message. The barcode width comes last and is not worked out anew: its answer is whatever
// refreshBarcodeWidths last put into the problem label.
QString LabelPrintConfigView::formProblem() const
{
    for (const rx::FormField* side : {&m_width, &m_height}) {
        if (const std::optional<QString> problem = side->validator(side->text()))
            return *problem;
    }
    // isHidden() tells whether the label itself was hidden, not whether it can be seen now, so the
    // answer also holds while the dialog is not on screen. The pointer is null until buildForm has
    // run.
    if (!m_barcodeWidthProblem || m_barcodeWidthProblem->isHidden())
        return {};
    return m_barcodeWidthProblem->text();
}

void LabelPrintConfigView::save()
{
    // The button's state was set once at opening; this asks for the right as it stands at the
    // press.
    if (!SettingsAccess::canChangeCompanySettings()) {
        GetViews::showSnackBar(SettingsAccess::refusal);
        return;
    }
    // Nothing is stored that would print a label no reader can scan.
    (void)rx::validateForm({&m_width, &m_height});
    // validateForm covers the two size fields only, so its result is dropped and formProblem,
    // which adds the barcode width, decides. Without this check an out-of-range width on screen
    // would be passed over and the last valid one, still in `config`, stored in its place.
    if (!formProblem().isEmpty())
        return;
    PreferenceDB::instance().putString(Preferences::labelPrintConfig, config().toJsonText());
    // Keep this last: closing the dialog leads to its deletion, and that takes along an object
    // parented to it.
    m_dialog->accept();
}

// Tries 100, 150 and so on up to 500, nine widths, each on a copy of `shown` so that the other
// fields stay as given. A width is kept when labelCodeProblem has nothing to say about the sample
// label. The result is ascending and may be empty.
QList<int> LabelPrintConfigView::barcodeWidths(const LabelPrintConfig& shown)
{
    QList<int> widths;
    for (int width = 100; width <= 500; width += 50) {
        LabelPrintConfig tried = shown;
        tried.barcodeWidth = width;
        if (labelCodeProblem(sampleLabel(tried)).isEmpty())
            widths.append(width);
    }
    return widths;
}

// Runs on changes of `config`, so it must not set `config` itself, or it would call itself again.
// A chosen width that no longer suits is therefore left chosen, and the problem label blocks
// saving until the width or the label changes.
void LabelPrintConfigView::refreshBarcodeWidths()
{
    const LabelPrintConfig& shown = config();
    QList<int> offered = barcodeWidths(shown);
    // barcodeWidth is a double, and the cast alone would take 150.5 for 150; the second test turns
    // that down. A whole width off the steps, such as 120, already fails the first test.
    const bool chosenOffered =
        offered.contains(int(shown.barcodeWidth)) && shown.barcodeWidth == int(shown.barcodeWidth);
    QStringList texts;
    for (int width : offered)
        texts.append(QString::number(width));
    // A chosen width that is none of them still shows, as itself, with the reason under it.
    const QVariant current = shown.barcodeWidth == std::floor(shown.barcodeWidth) ? QVariant(int(shown.barcodeWidth))
                                                                                  : QVariant(shown.barcodeWidth);
    if (!chosenOffered)
        texts.append(current.toString());
    QStringList shownTexts;
    for (int i = 0; i < m_barcodeWidth->count(); ++i)
        shownTexts.append(m_barcodeWidth->itemText(i));
    // Comparing texts spares the box a needless rebuild. Say 100, 150 and 200 are offered and 200
    // is chosen: if 200 stops suiting, it is appended to 100 and 150, the texts are the same as
    // before, and only the message below changes.
    if (shownTexts != texts) {
        // Clearing and refilling moves the current index several times; the blocker keeps the box
        // silent while its items are incomplete.
        const QSignalBlocker quiet(m_barcodeWidth);
        m_barcodeWidth->clear();
        for (int width : offered)
            m_barcodeWidth->addItem(QString::number(width), width);
        if (!chosenOffered)
            m_barcodeWidth->addItem(current.toString(), current);
    }
    // The box is filled in the order of `offered`, so an index in one is the index in the other,
    // and a width that does not suit is the last item.
    m_barcodeWidth->setCurrentIndex(chosenOffered ? int(offered.indexOf(int(shown.barcodeWidth)))
                                                  : m_barcodeWidth->count() - 1);
    QString problem;
    if (!chosenOffered) {
        const QString reason = labelCodeProblem(sampleLabel(shown));
        // With nothing on offer another width cannot help, so the message speaks of the whole
        // label. In both cases the reason is the one found for the chosen width.
        problem = offered.isEmpty() ? QStringLiteral("No barcode width suits this label: %1").arg(reason)
                                    : QStringLiteral("This barcode width does not suit this label: %1").arg(reason);
    }
    m_barcodeWidthProblem->setText(problem);
    // The visibility carries meaning: formProblem takes a hidden label as no problem.
    m_barcodeWidthProblem->setVisible(!problem.isEmpty());
}

// Builds the controls from `config` and connects each to its own field. The barcode width box and
// its problem label must exist before refreshBarcodeWidths uses them, so the first refresh and the
// listener on `config` come at the very end.
QWidget* LabelPrintConfigView::buildForm()
{
    auto* form = new QWidget();
    auto* rows = new QFormLayout(form);
    rows->setLabelAlignment(Qt::AlignLeft);
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    if (!SettingsAccess::canChangeCompanySettings()) {
        auto* notice = new QLabel(SettingsAccess::refusal, form);
        notice->setObjectName(QStringLiteral("readOnlyNotice"));
        rows->addRow(notice);
    }
    const LabelPrintConfig& start = config();
    // Every control writes through this: it copies the configuration as it is at that moment,
    // changes one field and sets the whole, so edits made by other controls are kept. It captures
    // only `this`, so the handlers can hold copies of it after buildForm has returned.
    const auto edit = [this](auto change) {
        LabelPrintConfig edited = config();
        change(edited);
        config.set(edited);
    };

    // A size the label cannot have shows the field's message and leaves the configuration as it was.
    const auto millimetres = [&](const QString& title, rx::FormField& side, int value, int LabelPrintConfig::*field) {
        // Set before the listener below is attached, so that filling in the stored size does not
        // count as an edit.
        side.text.set(QString::number(value));
        auto* line = new FormLineEdit(side, QString(), form);
        line->lineEdit()->setObjectName(title);
        // Only digits can be typed, so no sign or decimal point gets in. An empty text passes this
        // pattern; the range is left to side.validate().
        line->lineEdit()->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), line->lineEdit()));
        // `side` may be captured by reference because it is m_width or m_height, a member of this
        // object. `edit` and `field` are locals of the build and go in by copy.
        side.text.listen(this, [edit, field, &side] {
            if (!side.validate())
                return;
            // The result of read() is dereferenced without a test, so this must stay behind
            // validate(), which judges the same text by the same sideRule.
            const int number = int(*sideRule.read(side.text()));
            edit([&](LabelPrintConfig& c) { c.*field = number; });
        });
        rows->addRow(title, line);
    };
    millimetres(QStringLiteral("Width(mm)"), m_width, start.width, &LabelPrintConfig::width);
    millimetres(QStringLiteral("Height(mm)"), m_height, start.height, &LabelPrintConfig::height);

    const auto toggle = [&](const QString& title, bool LabelPrintConfig::*field) {
        auto* box = new QCheckBox(form);
        box->setObjectName(title);
        box->setChecked(start.*field);
        // Connected after setChecked, so the starting tick writes nothing.
        connect(box, &QCheckBox::toggled, this,
                [edit, field](bool on) { edit([&](LabelPrintConfig& c) { c.*field = on; }); });
        rows->addRow(title, box);
    };
    toggle(QStringLiteral("Company Logo"), &LabelPrintConfig::companyLogo);
    toggle(QStringLiteral("Company Name"), &LabelPrintConfig::companyName);
    toggle(QStringLiteral("Product Name"), &LabelPrintConfig::productname);
    toggle(QStringLiteral("Product Code"), &LabelPrintConfig::productcode);
    toggle(QStringLiteral("Package Qty"), &LabelPrintConfig::packageQty);
    toggle(QStringLiteral("Batch Spec"), &LabelPrintConfig::batchSpec);
    toggle(QStringLiteral("Product Spec"), &LabelPrintConfig::productSpec);
    toggle(QStringLiteral("Current Time"), &LabelPrintConfig::currentTime);

    // Joins a drop-down to one field: `store` turns the picked QVariant into the field's type, and
    // `edit` carries it into `config`. The title is also the object name, by which the barcode
    // width box is found below.
    const auto pick = [&](const QString& title, const Choices& choices, const QVariant& current, auto store) {
        QComboBox* box = dropDown(
            choices, current,
            [edit, store](const QVariant& value) { edit([&](LabelPrintConfig& c) { store(c, value); }); }, form);
        box->setObjectName(title);
        rows->addRow(title, box);
    };
    // Gives a store function for an int field. The member pointer is copied into it, so it stays
    // usable after this function has returned.
    const auto intField = [](int LabelPrintConfig::*field) {
        return [field](LabelPrintConfig& c, const QVariant& v) { c.*field = v.toInt(); };
    };
    // The same for a double field: a picked int 12 is stored as 12.0.
    const auto realField = [](double LabelPrintConfig::*field) {
        return [field](LabelPrintConfig& c, const QVariant& v) { c.*field = v.toDouble(); };
    };
    // Sizes are offered as whole numbers; a stored size that is not one shows as itself.
    const auto sizeValue = [](double size) { return size == std::floor(size) ? QVariant(int(size)) : QVariant(size); };
    pick(QStringLiteral("Barcode Type"), {{QStringLiteral("barcode"), 0}, {QStringLiteral("QR"), 1}}, start.barcodeType,
         intField(&LabelPrintConfig::barcodeType));
    pick(QStringLiteral("Label Format"), {{QStringLiteral("Horizontal"), 0}, {QStringLiteral("Tabular"), 1}},
         start.labelFormat, intField(&LabelPrintConfig::labelFormat));
    // The stored value is the format string itself, not an index as in the two drop-downs above.
    pick(QStringLiteral("Time Format"),
         {{LabelTimeFromat::fullTime, LabelTimeFromat::fullTime},
          {LabelTimeFromat::onlyDate, LabelTimeFromat::onlyDate}},
         start.timeformat, [](LabelPrintConfig& c, const QVariant& v) { c.timeformat = v.toString(); });
    pick(QStringLiteral("Font Size"), sizes(10, 30, 2), sizeValue(start.fontSize),
         realField(&LabelPrintConfig::fontSize));
    // No choices are given yet, so the box starts with the stored width alone;
    // refreshBarcodeWidths adds the suitable ones at the end.
    pick(QStringLiteral("Barcode Width"), {}, sizeValue(start.barcodeWidth),
         realField(&LabelPrintConfig::barcodeWidth));
    // pick() returns nothing, so the box is looked up by its object name. The text must equal the
    // title passed above, or the pointer would be null when the refresh uses it.
    m_barcodeWidth = form->findChild<QComboBox*>(QStringLiteral("Barcode Width"));
    m_barcodeWidthProblem = new QLabel(form);
    m_barcodeWidthProblem->setObjectName(QStringLiteral("barcodeWidthProblem"));
    m_barcodeWidthProblem->setStyleSheet(QStringLiteral("color: #d32f2f;"));
    m_barcodeWidthProblem->setWordWrap(true);
    rows->addRow(QString(), m_barcodeWidthProblem);
    pick(QStringLiteral("Tittle Font Size"), sizes(10, 30, 2), sizeValue(start.tittleFontSize),
         realField(&LabelPrintConfig::tittleFontSize));
    pick(QStringLiteral("Batch No Font Size"), sizes(10, 40, 2), sizeValue(start.batchNoFontSize),
         realField(&LabelPrintConfig::batchNoFontSize));
    // 50 lies off the steps of 100 and is put in front by hand; with 100 to 900 that makes ten
    // choices.
    Choices waits{{QStringLiteral("50ms"), 50}};
    waits += sizes(100, 900, 100, QStringLiteral("ms"));
    pick(QStringLiteral("Label Process Time"), waits, start.processTime, intField(&LabelPrintConfig::processTime));

    auto* note = new QPlainTextEdit(start.note, form);
    note->setObjectName(QStringLiteral("Note"));
    // Two lines of the editor's own font plus 16 pixels; the height is fixed, so a longer note
    // scrolls.
    note->setFixedHeight(note->fontMetrics().lineSpacing() * 2 + 16);
    connect(note, &QPlainTextEdit::textChanged, this, [edit, note] {
        const QString text = note->toPlainText();
        edit([&](LabelPrintConfig& c) { c.note = text; });
    });
    rows->addRow(QStringLiteral("Note"), note);
    // Every change may change what suits the label: its size, the symbol, the lines above it.
    refreshBarcodeWidths();
    config.listen(this, [this] { refreshBarcodeWidths(); });
    return form;
}

// The batch, the specifications and the company name are fixed, so the width check and the preview
// judge the same content. Only `shown` and the current time differ between calls.
LabelContent LabelPrintConfigView::sampleLabel(const LabelPrintConfig& shown)
{
    InventoryWithProductAndStatus batch;
    batch.inventory.batchNo = QStringLiteral("ABCD125XY");
    batch.product.name = QStringLiteral("Product Name");
    batch.product.code = QStringLiteral("001");
    batch.product.pkgMultiplier = 32;
    specification_info color;
    color.field = QStringLiteral("Color1");
    color.value = QStringLiteral("Red");
    BatchSpecificationEntry day;
    day.schema.name = QStringLiteral("Day");
    day.specification.value = QStringLiteral("125");
    return LabelContent::make(QStringLiteral("Company Name PVT"), shown, batch, 1, {color}, {day},
                              QDateTime::currentDateTime());
}

namespace {

// Takes its arguments by value, so the label survives the waits even if the view goes meanwhile.
// `context` is guarded: if the dialog closes during the capture it reads null, and
// showCapturedWidget turns to the active window.
QCoro::Task<void> capturePreview(LabelContent label, QPointer<QWidget> context)
{
    const QByteArray png = co_await captureLabel(label);
    qCDebug(lcPrint).noquote() << "capturedImage:";
    // An empty capture ends here, with no preview opened.
    if (!png.isEmpty())
        co_await showCapturedWidget(context, png);
}

} // namespace

void LabelPrintConfigView::showLabelPreview(const LabelPrintConfig& shown)
{
    // The task is not awaited; a QCoro coroutine runs on after its Task object is dropped, which
    // lets this function return at once.
    capturePreview(sampleLabel(shown), m_dialog.data());
}

QCoro::Task<void> showCapturedWidget(QWidget* context, QByteArray png)
{
    // QCoro starts a coroutine at the call, so the plain `context` pointer is read before any wait
    // and not after one.
    QWidget* parent = context ? context->window() : QApplication::activeWindow();
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Label Preview"));
    dialog->setModal(true);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new HKAppBar(QStringLiteral("Label Preview"), dialog);
    // The bar's leading button leads back out of the preview.
    bar->menuButton()->setText(QStringLiteral("←"));
    bar->menuButton()->setToolTip(QStringLiteral("Back"));
    bar->menuButton()->show();
    QObject::connect(bar->menuButton(), &QToolButton::clicked, dialog, &QDialog::reject);
    column->addWidget(bar);
    QImage image = QImage::fromData(png, "PNG");
    // Tells Qt how many image pixels make one logical pixel; it must be set before the pixmap is
    // made. At a ratio of 2, an image 600 pixels wide would show 300 wide.
    image.setDevicePixelRatio(LabelPrintConfig::captureRatio);
    auto* picture = new QLabel(dialog);
    picture->setObjectName(QStringLiteral("capturedImage"));
    picture->setPixmap(QPixmap::fromImage(image));
    picture->setAlignment(Qt::AlignCenter);
    // A label taller or wider than the window scrolls instead of stretching the preview.
    auto* scroll = new QScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("capturedImageScroll"));
    scroll->setAlignment(Qt::AlignCenter);
    // The scroll area takes the picture's size from its size hint at this call, so the pixmap has
    // to be set earlier.
    scroll->setWidget(picture);
    column->addWidget(scroll, 1);
    // The preview covers the application's window, not the settings dialog it is opened from.
    QWidget* window = parent;
    // Climbs from dialog to parent window until it meets a window that is no dialog or has no
    // parent. From the settings dialog over the main window it arrives at the main window. A null
    // parent skips the loop, and the geometry is then left alone.
    while (qobject_cast<QDialog*>(window) && window->parentWidget())
        window = window->parentWidget()->window();
    if (window)
        dialog->setGeometry(window->geometry());
    dialog->open();
    co_await nav::dialogFinished(dialog);
}
