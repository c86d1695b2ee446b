#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

#include <vector>

// A Code 128 symbol with its text in bold below it, or a QR code (error correction L) without
// text, black on the card, `width` label pixels wide. Drawn from zint's vector output, so it
// stays sharp at any pixel ratio.
class BarcodeSymbol : public QWidget {
    Q_OBJECT
public:
    // Distance of the text from the bars, in label pixels.
    static constexpr int textGap = 5;

    BarcodeSymbol(const QString& code, bool qr, double width, double textSize, QWidget* parent = nullptr);

    // Image pixels a module needs at least, at the capture's pixel ratio, for a reader to tell the
    // bars apart (a Code 128 bar drawn 1.3 pixels wide is misread) and for a thermal printer's dots.
    static constexpr double minModulePixels = 1.6;

    // Why the code cannot be drawn `width` label pixels wide so that a reader decodes it: a text
    // the symbology cannot hold (Code 128 holds Latin-1 only, and a limited length), or modules
    // narrower than minModulePixels. "" when it can.
    static QString problem(const QString& code, bool qr, double width);

    // False when zint refused the code (a text no symbol can hold); the widget then stays empty.
    bool encoded() const { return m_encoded; }
    // The height of the bars or squares alone, without the text, in label pixels.
    double symbolHeight() const { return m_symbolHeight; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_code;
    bool m_qr;
    double m_width;
    double m_textSize;
    bool m_encoded = false;
    std::vector<QRectF> m_modules; // in label pixels from the symbol's top left
    double m_symbolHeight = 0.0;
};
