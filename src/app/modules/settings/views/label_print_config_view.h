#pragma once

#include "app/utils/label_content.h"
#include "platform/state/form_field.h"
#include "platform/state/observable.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>

class HkDialog;
class QDialog;
class QWidget;

// The "Label Print Config" dialog, one object per opening: every control writes one field of
// its own configuration, "Preview Label" shows a sample label of it, "Save" stores it.
class LabelPrintConfigView : public QObject {
    Q_OBJECT
public:
    LabelPrintConfigView();

    // Makes a dialog object and opens it without waiting; the object goes with its dialog.
    // Completes once its dialog is open (or none opened).
    static QCoro::Task<void> open();

    rx::Rx<LabelPrintConfig> config;

    // Reads the stored configuration, then opens the dialog; completes once it is open. The
    // object goes with its dialog.
    QCoro::Task<void> getDialog();
    // Captures the sample label of `shown` as printing does and shows it; returns at once.
    void showLabelPreview(const LabelPrintConfig& shown);
    // The sample label that the preview shows.
    static LabelContent sampleLabel(const LabelPrintConfig& shown);
    // The barcode widths offered for the rest of `shown`: those at which the sample label's code
    // fits on the label and reads back. A batch number longer than the sample's may need more;
    // printing says so.
    static QList<int> barcodeWidths(const LabelPrintConfig& shown);
    // The message of the "Width(mm)" and "Height(mm)" fields.
    static inline const QString sideMessage = QStringLiteral("Please enter a whole number from %1 to %2")
                                                  .arg(LabelPrintConfig::minSideMm)
                                                  .arg(LabelPrintConfig::maxSideMm);
    // Why the form cannot be saved as it stands (a size field or the barcode width); "" when it can.
    QString formProblem() const;

    HkDialog* dialog() const { return m_dialog; }

private:
    QWidget* buildForm();
    void save();
    // Offers the widths that suit the configuration now and tells when the chosen one does not.
    void refreshBarcodeWidths();

    static inline const rx::NumberRule sideRule{double(LabelPrintConfig::minSideMm),
                                                double(LabelPrintConfig::maxSideMm), false, true, sideMessage};
    rx::FormField m_width{rx::numberValidator(sideRule, sideMessage)};
    rx::FormField m_height{rx::numberValidator(sideRule, sideMessage)};
    class QComboBox* m_barcodeWidth = nullptr;
    class QLabel* m_barcodeWidthProblem = nullptr;

    QPointer<HkDialog> m_dialog;
};

// The captured image at its own size in the full-window dialog "Label Preview"; completes when
// that dialog closes (Escape or the bar's back button).
QCoro::Task<void> showCapturedWidget(QWidget* context, QByteArray png);
