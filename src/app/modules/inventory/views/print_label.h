#pragma once

#include "platform/state/observable.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QDialog;
class QLineEdit;

// The "Print Label" dialog: labels for every piece of a batch ("All Barcode") or for chosen
// piece numbers ("Specific Barcode"), checked, confirmed and handed to the label printer.
// One object per opening; it goes with its dialog.
class PrintLabel : public QObject {
    Q_OBJECT
public:
    enum Choice { allBarcode = 0, specificBarcode = 1 };

    rx::Rx<int> choice{allBarcode};

    // Opens the dialog over `parent` (the window when none) with the batch number filled in;
    // returns at once with the open dialog.
    static QDialog* printBarcode(QWidget* parent = nullptr, std::optional<QString> batchNumberIn = std::nullopt);

    // "Print": checks the input in order, asks for confirmation, then starts the printing and
    // closes the dialog. Every refusal is a message; the dialog stays open with its input.
    QCoro::Task<void> _onClickPrint(QString pieceNumbers, QString batchNumber);

    QDialog* dialog() const { return m_dialog; }

    static inline const QString noBatchMessage = QStringLiteral("Please enter a batch number");
    static inline const QString noPiecesMessage = QStringLiteral("Please number of barcode");
    static inline const QString invalidPiecesMessage = QStringLiteral("Please enter a valid number of barcode");

private:
    explicit PrintLabel(QDialog* dialog);
    void build(const QString& batchNumber);

    QPointer<QDialog> m_dialog;
    QLineEdit* m_batchNumber = nullptr;
    QLineEdit* m_pieceNumbers = nullptr;
};
