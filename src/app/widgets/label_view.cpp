/*
 * Builds the widgets of one label and checks that its code symbol fits on it. The constructor
 * picks a layout by the configured format and fills a bordered card from the label's content; the
 * tabular layout also starts loading the logo, which arrives later and is announced with changed.
 * labelCodeProblem builds such a view for itself and measures it at the size the capture uses, so
 * a change to either layout also changes what the check accepts.
 */
#include "label_view.h"

#include "app/utils/utils.h"
#include "app/widgets/barcode_symbol.h"

#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLayout>

#include <algorithm>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int logoSide = 100;
constexpr double codeTextSize = 40.0;

// The white card with rounded corners and a black border.
class LabelCard : public QWidget {
public:
    LabelCard(int border, QWidget* parent) : QWidget(parent), m_border(border) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, m_border));
        painter.setBrush(Qt::white);
        // The pen is centred on the outline, so half of it would fall outside the widget and be
        // cut off. With a border of 2 the rectangle moves in by 1 on each side.
        const double inset = m_border / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 10, 10);
    }

private:
    int m_border;
};

QLabel* text(const QString& content, double size, bool bold, Qt::Alignment align, int margin, QWidget* parent,
             bool wrap = true)
{
    auto* label = new QLabel(content, parent);
    QFont font = label->font();
    // Rounded to whole pixels, 12.5 giving 13, and kept at 1 or more because Qt refuses a pixel
    // size of zero or less.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(align);
    label->setMargin(margin);
    label->setWordWrap(wrap);
    // Names and notes are data: without this, QLabel would guess the format and could render text
    // that looks like markup instead of printing it as typed.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    // Fixed to black, so that a dark desktop theme does not print light text on the white card.
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

} // namespace

LabelView::LabelView(const LabelContent& content, QWidget* parent) : QWidget(parent), m_content(content)
{
    // Keeps "left" and "right" in the layouts literal, even when the application runs in a
    // right-to-left language.
    setLayoutDirection(Qt::LeftToRight);
    const int format = m_content.config.labelFormat;
    if (format != int(LabelFormat::horizontal) && format != int(LabelFormat::tabular))
        return; // an unknown format prints a blank page
    const bool tabular = format == int(LabelFormat::tabular);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(QMargins() + (tabular ? 8 : 4));
    auto* card = new LabelCard(tabular ? 1 : 2, this);
    outer->addWidget(card);
    if (tabular)
        buildTabular(card);
    else
        buildHorizontal(card);
}

// Stacks the company name, the symbol, two columns of details and the time. The product's name,
// code and note go to the left column, the specifications to the right one, each line only when
// its setting asks for it.
void LabelView::buildHorizontal(QWidget* card)
{
    const LabelPrintConfig& config = m_content.config;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(QMargins() + 8);
    column->setSpacing(0);
    if (config.companyName)
        column->addWidget(text(m_content.companyName, config.tittleFontSize, true, Qt::AlignCenter, 10, card));
    column->addWidget(
        new BarcodeSymbol(m_content.code, m_content.qrCode(), config.barcodeWidth, config.batchNoFontSize, card), 0,
        Qt::AlignHCenter);
    // Only a QR code gets the code as a text line here, in a fixed size that does not follow the
    // configured font sizes.
    if (config.barcodeType == int(IBarcodeType::qr))
        column->addWidget(text(m_content.code, codeTextSize, true, Qt::AlignCenter, 0, card));

    auto* details = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    const auto line = [&](QVBoxLayout* to, const QString& content, bool bold, Qt::Alignment align) {
        // Unwrapped: on a label too small for its lines they are cut at the edge, not drawn over each other.
        to->addWidget(text(content, config.fontSize, bold, align | Qt::AlignVCenter, 2, card, false));
    };
    if (config.productname)
        line(left, QStringLiteral("Product Name: ") + m_content.productName, false, Qt::AlignLeft);
    if (config.productcode)
        line(left, QStringLiteral("Product Code: ") + m_content.productCode, false, Qt::AlignLeft);
    if (!config.note.isEmpty())
        line(left, config.note, false, Qt::AlignLeft);
    if (config.productSpec) {
        line(right, QStringLiteral("Product Spec"), true, Qt::AlignRight);
        for (const auto& [field, value] : m_content.productSpecs)
            line(right, field + QStringLiteral(": ") + value, false, Qt::AlignRight);
    }
    if (config.batchSpec) {
        line(right, QStringLiteral("Batch Spec"), true, Qt::AlignRight);
        for (const auto& [name, value] : m_content.batchSpecs)
            line(right, name + QStringLiteral(": ") + value, false, Qt::AlignRight);
    }
    // The stretch takes up the spare height below the lines, so the shorter column stays aligned
    // with the top of the longer one.
    left->addStretch();
    right->addStretch();
    details->addLayout(left, 1);
    details->addLayout(right, 1);
    column->addLayout(details);
    // Pushes the time to the bottom edge of the card when the details leave room.
    column->addStretch();
    if (config.currentTime)
        column->addWidget(text(m_content.time, config.fontSize, false, Qt::AlignCenter, 0, card));
}

void LabelView::buildTabular(QWidget* card)
{
    const LabelPrintConfig& config = m_content.config;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Nothing is shown while the logo loads or when there is no logo file.
    if (config.companyLogo && QFile::exists(Utils::companyLogoFile())) {
        column->addSpacing(4);
        auto* logo = new QLabel(card);
        // The box takes its full size before the logo is there, so the late picture moves nothing
        // else, and labelCodeProblem measures the same layout without waiting for it.
        logo->setFixedSize(logoSide, logoSide);
        logo->setAlignment(Qt::AlignCenter);
        column->addWidget(logo, 0, Qt::AlignHCenter);
        loadLogo(logo);
    }
    if (config.companyName)
        column->addWidget(text(m_content.companyName, config.tittleFontSize, true, Qt::AlignCenter, 8, card));

    // Collected first and drawn afterwards, so that the grid has no gaps for settings that are
    // off. With the name, two product specifications and the package quantity on, and the rest
    // off, the table has four rows in that order.
    QList<std::pair<QString, QString>> rows;
    if (config.productname)
        rows.append({QStringLiteral("Product Name"), m_content.productName});
    if (config.productSpec)
        rows += m_content.productSpecs;
    if (config.batchSpec)
        rows += m_content.batchSpecs;
    if (config.packageQty)
        rows.append({QStringLiteral("Package Qty"), QString::number(m_content.packageQty)});
    if (!config.note.isEmpty())
        rows.append({QStringLiteral("Note"), config.note});
    auto* table = new QGridLayout();
    table->setSpacing(0);
    table->setColumnStretch(0, 1);
    table->setColumnStretch(1, 1);
    for (int row = 0; row < rows.size(); ++row) {
        for (int side = 0; side < 2; ++side) {
            // Side 0 is the title and side 1 the value. These cells wrap, unlike the detail lines
            // of the horizontal layout, so a long value makes its row taller and pushes the symbol
            // down.
            QLabel* cell =
                text(side == 0 ? rows[row].first : rows[row].second, config.fontSize, true, Qt::AlignCenter, 10, card);
            cell->setFrameShape(QFrame::Box);
            cell->setLineWidth(1);
            table->addWidget(cell, row, side);
        }
    }
    column->addLayout(table);
    column->addStretch();
    auto* symbol =
        new BarcodeSymbol(m_content.code, m_content.qrCode(), config.barcodeWidth, config.batchNoFontSize, card);
    column->addSpacing(8);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    if (config.barcodeType == int(IBarcodeType::qr))
        column->addWidget(text(m_content.code, codeTextSize, true, Qt::AlignCenter, 0, card));
    if (config.currentTime)
        column->addWidget(text(m_content.time, config.fontSize, false, Qt::AlignCenter, 0, card));
}

namespace {

// Both pointers are guarded because the view can be deleted while the logo is being read. Missing
// or undecodable bytes leave the box empty and send no signal, so no further image is made for
// them.
QCoro::Task<void> showLogo(QPointer<QLabel> logo, QPointer<LabelView> view)
{
    const std::optional<QByteArray> bytes = co_await Utils::getCompanyLogo();
    if (!logo || !view || !bytes)
        co_return;
    QImage image = QImage::fromData(*bytes);
    if (image.isNull())
        co_return;
    const double ratio = LabelPrintConfig::captureRatio;
    // Scaled to the capture's resolution, so that it is not enlarged again when the label is
    // rendered: a logo of 300 by 150 becomes 150 by 75 pixels, which at ratio 1.5 covers 100 by 50
    // label pixels.
    image = image.scaled(QSize(logoSide, logoSide) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(ratio);
    logo->setPixmap(QPixmap::fromImage(image));
    Q_EMIT view->changed();
}

} // namespace

void LabelView::loadLogo(QLabel* logo)
{
    // The returned task is dropped on purpose: a QCoro task runs on without its handle, and a
    // constructor cannot wait for it.
    showLogo(logo, this);
}

LabelView* genrateLabel(const std::optional<QString>& companyName, const LabelPrintConfig& config,
                        const InventoryWithProductAndStatus& batch, int pieceIndex,
                        const QList<specification_info>& productSpecs, const QList<BatchSpecificationEntry>& batchSpecs)
{
    // The view has no parent, so the caller must delete it or pass it on to labelImage, which
    // takes it over. The time on the label is the moment of this call.
    return new LabelView(LabelContent::make(companyName, config, batch, pieceIndex, productSpecs, batchSpecs,
                                            QDateTime::currentDateTime()));
}

QString labelCodeProblem(const LabelContent& content)
{
    // The cheap test comes first: whether the symbol can hold the code at this width. Only then is
    // a whole view built, to see where its layout puts the symbol; that view is gone when the
    // function returns.
    const LabelPrintConfig& config = content.config;
    if (QString problem = BarcodeSymbol::problem(content.code, content.qrCode(), config.barcodeWidth);
        !problem.isEmpty())
        return problem;
    LabelView view(content);
    const auto* symbol = view.findChild<BarcodeSymbol*>();
    if (!symbol)
        return {};
    QWidget* card = symbol->parentWidget();
    // Laid out as the capture lays it out, outside any window.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    // Must stay the same size as logicalSizeOf gives the capture, or the check would judge another
    // layout than the one printed.
    view.setFixedSize(config.width * LabelPrintConfig::labelScale, config.height * LabelPrintConfig::labelScale);
    view.show();
    // The outer layout goes first because it gives the card its size; only then can the card's own
    // layout place the symbol.
    for (QLayout* layout : {view.layout(), card->layout()})
        layout->activate();
    // A symbol the layout had to narrow, or that reaches past its card, is cut off on the label. The
    // bars of a Code 128 symbol read along any line across them, so half their height will do; a
    // QR code must be whole.
    const QRect placed = symbol->geometry();
    // For a Code 128 symbol 80 pixels high, 40 are enough: 45 visible pixels pass and 35 do not.
    const double neededHeight = content.qrCode() ? symbol->sizeHint().height() : symbol->symbolHeight() / 2.0;
    // Both rectangles are in the card's coordinates. A symbol 300 wide placed at x 10 in a card
    // 280 wide keeps only 270 inside, so it is reported.
    const QRect inside = card->rect().intersected(placed);
    if (placed.width() < symbol->sizeHint().width() || inside.width() < placed.width()
        || std::min(placed.height(), inside.height()) < neededHeight)
        return QStringLiteral("a barcode %1 mm wide does not fit on a label of %2 by %3 mm; use a narrower barcode "
                              "or a larger label")
            .arg(config.barcodeWidth / LabelPrintConfig::labelScale)
            .arg(config.width)
            .arg(config.height);
    return {};
}
