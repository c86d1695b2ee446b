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

    // False when zint refused the code (a text no symbol can hold); the widget then stays empty.
    bool encoded() const { return m_encoded; }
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
