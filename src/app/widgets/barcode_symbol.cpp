/*
 * Turns a code into a zint vector symbol, reduces it to whole module coordinates and paints those
 * on whole device pixels. encode() runs zint, modulesOf() reads the marks, and modulePixels()
 * decides how many pixels a module gets; problem() and the widget share all three, so the check
 * follows the same arithmetic as the drawing. The constructor encodes once and keeps only the
 * modules and the height, from which paintEvent() works at the scale of its painter.
 */
#include "barcode_symbol.h"
#include "app/domain/log_categories.h"
#include "app/utils/label_print_config.h"

#include <QDebug>
#include <QFontMetrics>
#include <QPainter>

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

QFont boldFont(double pixelSize)
{
    QFont font;
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setBold(true);
    return font;
}

using Symbol = std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)>;

struct Encoded {
    Symbol symbol{nullptr, &ZBarcode_Delete};
    int result = 0;

    // Results below ZINT_ERROR are success or mere warnings, so a symbol made with a warning still
    // counts. The vector is looked at only after the result, as a failed encoding may leave none.
    bool ok() const { return result < ZINT_ERROR && symbol->vector && symbol->vector->width > 0; }
};

Encoded encode(const QString& code, bool qr)
{
    Encoded encoded;
    encoded.symbol = Symbol(ZBarcode_Create(), &ZBarcode_Delete);
    zint_symbol* symbol = encoded.symbol.get();
    symbol->symbology = qr ? BARCODE_QRCODE : BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0; // the text is drawn below in the label's own font
    // modulesOf() measures the quiet zone as the surplus of the vector's width over the symbol's
    // columns, so the zones have to be part of the vector.
    symbol->output_options |= BARCODE_QUIET_ZONES;
    if (qr) {
        symbol->option_1 = 1; // error correction level L
        // A reader takes text beyond ASCII as UTF-8 only when the symbol says so.
        const bool ascii = std::all_of(code.cbegin(), code.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (!ascii)
            symbol->eci = 26;
    }
    const QByteArray utf8 = code.toUtf8();
    encoded.result = ZBarcode_Encode_and_Buffer_Vector(symbol, reinterpret_cast<const unsigned char*>(utf8.constData()),
                                                       int(utf8.size()), 0);
    return encoded;
}

// The narrowest bar of the symbol is one module.
double moduleWidth(const zint_vector& vector)
{
    // Starting from the full width keeps the result above zero for a vector without rectangles;
    // modulesOf() divides by it.
    double narrowest = vector.width;
    for (const zint_vector_rect* rect = vector.rectangles; rect; rect = rect->next)
        narrowest = std::min(narrowest, double(rect->width));
    return narrowest;
}

} // namespace

BarcodeSymbol::Modules BarcodeSymbol::modulesOf(const zint_symbol& symbol)
{
    const zint_vector& vector = *symbol.vector;
    const double unit = moduleWidth(vector);
    const auto modules = [unit](float length) { return int(std::lround(length / unit)); };
    Modules result;
    result.columns = symbol.width;
    result.rows = symbol.rows;
    // With 101 columns and a vector 121 modules wide, 20 are left over and each side gets 10. The
    // marks below are shifted by this, so that column 0 is the first of the symbol itself.
    result.quiet = (modules(vector.width) - symbol.width) / 2;
    // A bar of a linear symbol is one row high, however high it is drawn.
    const bool matrix = symbol.rows > 1;
    for (const zint_vector_rect* rect = vector.rectangles; rect; rect = rect->next)
        result.marks.emplace_back(modules(rect->x) - result.quiet, matrix ? modules(rect->y) - result.quiet : 0,
                                  modules(rect->width), matrix ? modules(rect->height) : 1);
    return result;
}

int BarcodeSymbol::modulePixels(const Modules& modules, double pixels)
{
    // One pixel is kept back: the symbol may begin anywhere within a pixel.
    const int room = int(std::floor(pixels)) - 1;
    if (modules.columns <= 0 || room <= 0)
        return 0;
    // For 101 columns and a quiet zone of 10, 210 pixels leave room for 209: 209 / 121 gives only
    // 1, so the zones are dropped and 209 / 101 gives 2. At 250 pixels, 249 / 121 gives 2 with the
    // zones kept.
    const int withQuietZones = room / (modules.columns + 2 * modules.quiet);
    return withQuietZones >= minModulePixels ? withQuietZones : room / modules.columns;
}

QString BarcodeSymbol::problem(const QString& code, bool qr, double width)
{
    const Encoded encoded = encode(code, qr);
    if (!encoded.ok()) {
        if (encoded.result == ZINT_ERROR_INVALID_DATA)
            return qr ? QStringLiteral("it holds characters a QR code cannot encode")
                      : QStringLiteral("it holds characters a Code 128 barcode cannot encode; use QR, or a number "
                                       "of letters, digits and signs without accents");
        if (encoded.result == ZINT_ERROR_TOO_LONG)
            return qr ? QStringLiteral("it is longer than a QR code can hold; use a shorter number")
                      : QStringLiteral("it is longer than a Code 128 barcode can hold; use QR, or a shorter number");
        return QStringLiteral("no barcode can be made of it");
    }
    if (modulePixels(modulesOf(*encoded.symbol), width * LabelPrintConfig::captureRatio) < minModulePixels)
        return QStringLiteral("it is too long for a barcode %1 mm wide to be read; use a wider barcode%2, or a "
                              "shorter number")
            .arg(width / LabelPrintConfig::labelScale)
            .arg(qr ? QString() : QStringLiteral(", QR"));
    return {};
}

BarcodeSymbol::BarcodeSymbol(const QString& code, bool qr, double width, double textSize, QWidget* parent)
    : QWidget(parent), m_code(code), m_qr(qr), m_width(width), m_textSize(textSize)
{
    const Encoded encoded = encode(code, qr);
    // After a refusal m_modules stays empty; its 0 columns make modulePixels() return 0, and
    // paintEvent() draws no marks.
    if (!encoded.ok()) {
        qCWarning(lcPrint).noquote() << "No symbol for" << code << ":" << encoded.symbol->errtxt;
    } else {
        const zint_vector& vector = *encoded.symbol->vector;
        m_modules = modulesOf(*encoded.symbol);
        m_symbolHeight = vector.height * width / vector.width;
        m_encoded = true;
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BarcodeSymbol::sizeHint() const
{
    double height = m_symbolHeight;
    if (!m_qr)
        height += textGap + QFontMetrics(boldFont(m_textSize)).height();
    return QSize(int(std::ceil(m_width)), int(std::ceil(height)));
}

void BarcodeSymbol::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The marks are placed in device pixels (a capture has one and a half to a label pixel),
    // wherever the symbol sits on them.
    const QTransform device = painter.deviceTransform();
    // m11 is the horizontal scale: 140 label pixels at 1.5 are 210 device pixels.
    const int module = modulePixels(m_modules, m_width * device.m11());
    if (module > 0) {
        const QRectF box = device.mapRect(QRectF(0, 0, m_width, m_symbolHeight));
        // The pixels that whole modules leave over are split between both sides: 101 columns of 2
        // pixels in a box of 210 leave 8, so the marks start 4 in.
        const int left = int(std::lround(box.left() + (box.width() - m_modules.columns * module) / 2.0));
        // Bars run the symbol's whole height; squares are as high as they are wide.
        const int top = m_qr ? int(std::lround(box.top() + (box.height() - m_modules.rows * module) / 2.0))
                             : int(std::ceil(box.top()));
        // Rounding the top up and the bottom down keeps the bars inside the box, clear of the text
        // below.
        const int rowPixels = m_qr ? module : int(std::floor(box.bottom())) - top;
        // fillRect() takes painter coordinates, so the whole-pixel rectangles are mapped back and
        // land on whole device pixels when the painter transforms them again.
        const QTransform back = device.inverted();
        for (const QRect& mark : m_modules.marks)
            painter.fillRect(back.mapRect(QRectF(left + mark.x() * module, top + mark.y() * rowPixels,
                                                 mark.width() * module, mark.height() * rowPixels)),
                             Qt::black);
    }
    if (!m_qr) {
        painter.setPen(Qt::black);
        painter.setFont(boldFont(m_textSize));
        painter.drawText(QRectF(0, m_symbolHeight + textGap, width(), height() - m_symbolHeight - textGap),
                         Qt::AlignHCenter | Qt::AlignTop, m_code);
    }
}
