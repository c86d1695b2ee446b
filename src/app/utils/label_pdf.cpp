/*
 * Builds a PDF byte by byte in memory: the pixels are packed as RGB and deflated, a short content
 * stream places them on the page, and five numbered objects carry the result. The objects name
 * each other by position (2 0 R, 5 0 R), so the order of the list is part of the format. Each
 * offset is taken just before its object is appended, and the cross-reference table and trailer
 * follow once all are known.
 */
#include "label_pdf.h"

#include <QList>

#include <algorithm>
#include <stdexcept>

namespace {

QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 2);
}

} // namespace

QByteArray labelPdf(const QImage& image, QSizeF pageMm)
{
    if (image.isNull() || pageMm.isEmpty())
        throw std::invalid_argument("a label PDF needs an image and a page");
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray pixels;
    pixels.reserve(qsizetype(rgb.width()) * rgb.height() * 3);
    // Scan lines are padded to a multiple of four bytes, so each is cut to width * 3: a row of 101
    // pixels gives 303 of its 304 bytes.
    for (int y = 0; y < rgb.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 3);
    // qCompress writes a zlib stream behind four bytes of length: FlateDecode wants the stream.
    const QByteArray deflated = qCompress(pixels, 6).mid(4);

    const double pageW = mmToPoints(pageMm.width());
    const double pageH = mmToPoints(pageMm.height());
    // The smaller ratio fits both sides: a 200 x 100 image on a page of 100 x 100 points gets 0.5,
    // is drawn 100 x 50 and starts 25 points up.
    const double scale = std::min(pageW / rgb.width(), pageH / rgb.height());
    const double drawW = rgb.width() * scale;
    const double drawH = rgb.height() * scale;
    const QByteArray content = "q " + number(drawW) + " 0 0 " + number(drawH) + ' ' + number((pageW - drawW) / 2) + ' '
        + number((pageH - drawH) / 2) + " cm /Im0 Do Q\n";

    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(pageW) + ' ' + number(pageH)
            + "] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(rgb.width()) + " /Height "
            + QByteArray::number(rgb.height())
            + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length "
            + QByteArray::number(deflated.size()) + " >>\nstream\n" + deflated + "\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Entry 0 heads the list of free objects, hence size + 1. Each entry must be exactly 20 bytes,
    // so the digits are padded and a space precedes the line feed.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}
