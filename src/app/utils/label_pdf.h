#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>

// A one-page PDF of `pageMm` millimetres without margins holding `image`, centred and scaled to
// fit with its proportions kept. Written directly rather than with QPdfWriter, which rounds the
// page to whole points (a 100 mm label must be 283.46 points, not 283). Fails with
// std::invalid_argument for a null image or an empty page.
QByteArray labelPdf(const QImage& image, QSizeF pageMm);

// Millimetres in PDF points (1/72 inch).
constexpr double mmToPoints(double mm)
{
    return mm * 72.0 / 25.4;
}
