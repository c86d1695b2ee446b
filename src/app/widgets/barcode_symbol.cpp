#include "barcode_symbol.h"
#include "app/domain/log_categories.h"

#include <QDebug>
#include <QFontMetrics>
#include <QPainter>

#include <zint.h>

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

} // namespace

BarcodeSymbol::BarcodeSymbol(const QString& code, bool qr, double width, double textSize, QWidget* parent)
    : QWidget(parent), m_code(code), m_qr(qr), m_width(width), m_textSize(textSize)
{
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    symbol->symbology = qr ? BARCODE_QRCODE : BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0; // the text is drawn below in the label's own font
    symbol->output_options |= BARCODE_QUIET_ZONES;
    if (qr)
        symbol->option_1 = 1; // error correction level L
    const QByteArray utf8 = code.toUtf8();
    const int result = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()), 0);
    if (result >= ZINT_ERROR || !symbol->vector || symbol->vector->width <= 0) {
        qCWarning(lcPrint).noquote() << "No symbol for" << code << ":" << symbol->errtxt;
    } else {
        const double scale = width / symbol->vector->width;
        for (const zint_vector_rect* rect = symbol->vector->rectangles; rect; rect = rect->next)
            m_modules.emplace_back(rect->x * scale, rect->y * scale, rect->width * scale, rect->height * scale);
        m_symbolHeight = symbol->vector->height * scale;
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
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF& module : m_modules)
        painter.drawRect(module);
    if (!m_qr) {
        painter.setPen(Qt::black);
        painter.setFont(boldFont(m_textSize));
        painter.drawText(QRectF(0, m_symbolHeight + textGap, width(), height() - m_symbolHeight - textGap),
                         Qt::AlignHCenter | Qt::AlignTop, m_code);
    }
}
