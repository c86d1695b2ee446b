#pragma once

#include "app/utils/label_content.h"
#include "app/utils/pos_printer.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One print job: a one-page PDF and the page it is sized for.
struct LabelPrintJob {
    QByteArray pdf;
    QString title;
    QSizeF pageMm;
};

// What the printing service answered for one job.
struct LabelPrintOutcome {
    bool sent = false;
    int jobId = 0;
    QString problem; // why it was not sent
};

// The screen and system services the label printer needs; the GUI supplies them
// (labelPrintServices()), so that this engine stays free of widgets and of the printing library.
struct LabelPrintServices {
    using PrinterResult = std::function<void(bool, std::optional<POSPrinter>)>;
    // Lets the user pick a printer; completes when the picker closes.
    std::function<QCoro::Task<void>(PrinterResult)> pickPrinter;
    // Why a job cannot be sent to the printer now (gone, not accepting), or "" when it can.
    std::function<QString(const POSPrinter&)> printerProblem;
    // Why the label's code would print unreadable or not at all, or "" when it prints well.
    std::function<QString(const LabelContent&)> codeProblem;
    // The label laid out and captured; a null image when the capture failed.
    std::function<QCoro::Task<QImage>(LabelContent)> capture;
    // Sends a job straight to the printer, without a dialog.
    std::function<QCoro::Task<LabelPrintOutcome>(POSPrinter, LabelPrintJob)> print;
    // Follows sent jobs to their ends: for each, "" when it printed, else why it did not. When
    // none is given, a job counts as printed once the service has taken it.
    std::function<QCoro::Task<QStringList>(POSPrinter, QList<int>)> followJobs;
    std::function<void(const QString&)> showMessage;
};

// How a request ended: labels printed, and labels not printed (never sent, refused, or ended
// cancelled, aborted or held at the printer).
struct LabelPrintSummary {
    int sent = 0;
    int failed = 0;
};

// The label printer: one label per piece, each captured and sent as its own one-page job.
// Made per request; keeps nothing between requests.
class LabelManager {
public:
    // Captures of one request running at a time: each holds an off-screen view and its image,
    // so a batch of a thousand pieces prints in bounded memory.
    static constexpr int maxCapturesAtOnce = 4;

    explicit LabelManager(LabelPrintServices services);

    // Prints the labels of the batch: every piece when `pieces` is none, else the given piece
    // numbers (from 1, in order, repeats printed again), one job per label sent in that order.
    // Completes when every job has ended at the printer. A piece number outside the batch shows its message, calls
    // `onError` once and prints nothing; so does a code that the configured symbol cannot carry
    // readably (told with the batch and the reason). Jobs that could not be sent or did not print
    // are told to the user with the batch and their pieces.
    QCoro::Task<LabelPrintSummary> printBatchSticker(QString batchNo, std::optional<QList<int>> pieces,
                                                     std::function<void()> onError);

    // The job of one captured label.
    static LabelPrintJob printJob(const QImage& image, const LabelContent& label);

    // The users' messages of the label printer.
    static inline const QString invalidBatchMessage = QStringLiteral("Please enter a valid batch number");
    static inline const QString outOfIndexMessage = QStringLiteral("Batch number is out of index");
    static inline const QString noDeviceMessage = QStringLiteral("No devices selected");
    static QString printerProblemMessage(const QString& problem);
    static QString unprintableCodeMessage(const QString& batchNo, const QString& problem);
    static QString failedJobsMessage(const QString& batchNo, const QList<int>& pieces, int total,
                                     const QString& problem);

private:
    QCoro::Task<void> printAfterPick(QString batchNo, std::optional<QList<int>> pieces, std::function<void()> onError,
                                     POSPrinter printer);

    LabelPrintServices m_services;
};
