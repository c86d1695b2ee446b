#pragma once

#include "platform/core/ordered_json.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// Indices stored in LabelPrintConfig::barcodeType; any value other than code128 prints a QR code.
enum class IBarcodeType { code128, qr };
// Indices stored in LabelPrintConfig::labelFormat; any other value prints an empty label.
enum class LabelFormat { horizontal, tabular };

// The date patterns offered for the printed time.
namespace LabelTimeFromat {
inline const QString fullTime = QStringLiteral("dd-MMM-yyyy HH:mm:ss");
inline const QString onlyDate = QStringLiteral("dd-MMM-yyyy");
} // namespace LabelTimeFromat

// The label configuration (preference labelPrintConfig, synchronised). Sizes are in label
// pixels, 5 to the millimetre; width and height in whole millimetres. A default-made value is
// the configuration used when nothing readable is stored.
struct LabelPrintConfig {
    bool productname = false;
    bool productcode = false;
    bool batchSpec = false;
    bool productSpec = false;
    QString note;
    int barcodeType = 0;
    bool currentTime = false;
    int labelFormat = 0;
    bool packageQty = false;
    QString timeformat = LabelTimeFromat::fullTime;
    double fontSize = 20.0;
    double barcodeWidth = 250.0;
    double tittleFontSize = 20.0;
    double batchNoFontSize = 20.0;
    int height = 150;
    int width = 100;
    bool companyLogo = true;
    bool companyName = true;
    int processTime = 100;

    // The label sizes that can be laid out, captured and printed, in whole millimetres.
    static constexpr int minSideMm = 10;
    static constexpr int maxSideMm = 300;
    // Label pixels per millimetre, and image pixels per label pixel of a capture.
    static constexpr int labelScale = 5;
    static constexpr double captureRatio = 1.5;

    // Reads a stored object strictly: a key of another JSON type than its field (a text for a
    // boolean, a fraction or a real for an integer field, an integer for a real field) fails with
    // std::invalid_argument; a missing or null key takes its default, which for the two title
    // sizes is 12.0. Unknown keys are ignored.
    static LabelPrintConfig fromJson(const OrderedJson::Value& object);
    // The same from the JSON text; text that is not a JSON object fails too.
    static LabelPrintConfig fromJsonText(QStringView text);
    // The stored form: the 19 keys in field order, the reals with a decimal point (20.0).
    QString toJsonText() const;

    // The stored configuration; none when nothing is stored or it cannot be read (logged).
    static QCoro::Task<std::optional<LabelPrintConfig>> fromPref();

    // The configuration with every size clamped to what can be laid out, captured and printed:
    // any device may write the synchronised preference, and 0 mm or a wait of hours makes no label.
    LabelPrintConfig bounded() const;

    bool operator==(const LabelPrintConfig&) const = default;
};
