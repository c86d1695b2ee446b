#pragma once

#include "app/utils/label_content.h"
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
    static void open();

    rx::Rx<LabelPrintConfig> config;

    // Reads the stored configuration, then opens the dialog; completes once it is open. The
    // object goes with its dialog.
    QCoro::Task<void> getDialog();
    // Captures the sample label of `shown` as printing does and shows it; returns at once.
    void showLabelPreview(const LabelPrintConfig& shown);
    // The sample label that the preview shows.
    static LabelContent sampleLabel(const LabelPrintConfig& shown);

    HkDialog* dialog() const { return m_dialog; }

private:
    QWidget* buildForm();
    void save();

    QPointer<HkDialog> m_dialog;
};

// The captured image at its own size in the full-window dialog "Label Preview"; completes when
// that dialog closes (Escape or the bar's back button).
QCoro::Task<void> showCapturedWidget(QWidget* context, QByteArray png);
