#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

struct zint_symbol;

// A Code 128 symbol with its text in bold below it, or a QR code (error correction L) without
// text, black on the card, at most `width` label pixels wide. Its modules are drawn on whole
// device pixels, each the same number of them: resampled by a printer, bars of fractional
// widths widen unevenly and a reader misreads them.
class BarcodeSymbol : public QWidget {
    Q_OBJECT
public:
    // Distance of the text from the bars, in label pixels.
    static constexpr int textGap = 5;

    BarcodeSymbol(const QString& code, bool qr, double width, double textSize, QWidget* parent = nullptr);

    // Image pixels a module needs at least, at the capture's pixel ratio: one pixel is 0.13 mm,
    // narrower than a dot of a 203 dpi thermal printer.
    static constexpr int minModulePixels = 2;

    // Why the code cannot be drawn `width` label pixels wide so that a reader decodes it: a text
    // the symbology cannot hold (Code 128 holds Latin-1 only, and a limited length), or modules
    // of fewer than minModulePixels image pixels. "" when it can.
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
    // The symbol in modules: its marks (bars, or runs of squares) from the top left of the symbol
    // without its quiet zones, its columns and rows, and zint's quiet zone on either side.
    struct Modules {
        std::vector<QRect> marks;
        int columns = 0;
        int rows = 0;
        int quiet = 0;
    };
    static Modules modulesOf(const zint_symbol& symbol);
    // The whole device pixels of a module of the symbol drawn `pixels` device pixels wide,
    // wherever it sits on them: the most that fit with the quiet zones, or where those are fewer
    // than minModulePixels, the most that fit without (the card around the symbol is white).
    static int modulePixels(const Modules& modules, double pixels);

    QString m_code;
    bool m_qr;
    double m_width;
    double m_textSize;
    bool m_encoded = false;
    Modules m_modules;
    double m_symbolHeight = 0.0;
};
