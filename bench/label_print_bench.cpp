// Prints the labels of a batch of 1,000 pieces as the print-label dialog does (off-screen
// capture, one single-page PDF job per piece) twice: first the application's own side, every
// job made and handed to a printing service that takes it at once, then to a cups-pdf test
// queue, end to end. Reports labels per second and the process's peak memory after each. The
// queue is a bench queue of its own, removed at the end with the jobs still waiting (cups-pdf
// writes a few a second), so the tests' queue is left as it was.
#include "app/database/models/preference_db.h"
#include "app/utils/label_manager.h"
#include "app/widgets/label_print_services.h"
#include "app/widgets/system_printers.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/label_batch.h"
#include "platform/core/local_zone.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <sys/resource.h>

#include "bench_timing.h"

#include <cstdio>

namespace {

using BenchTiming::peakMemoryMb;

constexpr int labelCount = 1000;
constexpr double ownSideGoal = 50; // labels per second
constexpr double peakGoalMb = 200;
const char* benchQueue = "TarnPDFBench";

qint64 pdfBytes = 0;

// A printing service that takes every job at once: what is left is the application's own work.
QCoro::Task<LabelPrintOutcome> takeJob(POSPrinter, LabelPrintJob job)
{
    pdfBytes += job.pdf.size();
    co_return LabelPrintOutcome{true, 0, QString()};
}

struct Run {
    LabelPrintSummary summary;
    double seconds = 0;
};

Run printAll(LabelPrintServices services, const QString& batchNo)
{
    services.showMessage = [](const QString& message) { std::fprintf(stderr, "message: %s\n", qPrintable(message)); };
    QElapsedTimer timer;
    timer.start();
    const LabelPrintSummary summary = await(LabelManager(services).printBatchSticker(batchNo, std::nullopt, {}));
    return {summary, timer.nsecsElapsed() / 1e9};
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    LocalZone::readOnce(); // as the application starts
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarn"));

    QProcess queue;
    queue.start(QStringLiteral(TARN_SCRIPTS_DIR "/cups_queue.sh"), {QString::fromLatin1(benchQueue)});
    if (!queue.waitForFinished(60000) || queue.exitCode() != 0) {
        std::fprintf(stderr, "CUPS is not available: %s\n", queue.readAllStandardError().constData());
        return 1;
    }
    std::optional<POSPrinter> printer;
    for (const POSPrinter& listed : systemPrinters())
        if (listed.productId == QLatin1String(benchQueue))
            printer = listed;
    if (!printer) {
        std::fprintf(stderr, "The queue %s is not listed\n", benchQueue);
        return 1;
    }
    EncryptedStore store;
    const QString batchNo = LabelBatch::uniqueBatchNo();
    LabelBatch::seed(store, batchNo, labelCount);
    LabelPrintConfig config;
    config.processTime = 50; // the shortest wait the configuration offers
    config.productname = true;
    config.batchSpec = true;
    config.productSpec = true;
    config.currentTime = true;
    await(PreferenceDB::instance().putString(Preferences::labelPrintConfig, config.toJsonText()));
    await(PreferenceDB::instance().putString(Preferences::selectedPrinter, printer->toJsonText()));
    const double memoryBefore = peakMemoryMb();

    std::printf("%d labels, at most %d captures at once, each waiting %d ms; %.1f MB before printing\n\n", labelCount,
                LabelManager::maxCapturesAtOnce, config.processTime, memoryBefore);

    // Both runs measure the jobs handed over, not the printer's pace: neither follows its jobs
    // to their ends (cups-pdf would take minutes for the thousand).
    LabelPrintServices ownSide = labelPrintServices();
    ownSide.print = &takeJob;
    ownSide.followJobs = nullptr;
    const Run own = printAll(ownSide, batchNo);
    const double ownPeak = peakMemoryMb();
    LabelPrintServices toQueue = labelPrintServices();
    toQueue.followJobs = nullptr;
    const Run queued = printAll(toQueue, batchNo);

    std::printf("%-34s %6s %7s %9s %13s\n", "", "sent", "time s", "labels/s", "peak MB");
    std::printf("%-34s %6d %7.2f %9.1f %13.1f   goal: at least %.0f labels/s under %.0f MB\n",
                "capture and PDF (own side)", own.summary.sent, own.seconds, own.summary.sent / own.seconds, ownPeak,
                ownSideGoal, peakGoalMb);
    std::printf("%-34s %6d %7.2f %9.1f %13.1f\n", "to the cups-pdf queue (end to end)", queued.summary.sent,
                queued.seconds, queued.summary.sent / queued.seconds, peakMemoryMb());
    std::printf("average PDF: %.1f kB\n", own.summary.sent ? pdfBytes / 1024.0 / own.summary.sent : 0.0);

    // The queue goes with its waiting jobs: it shares the tests' url and must not be listed beside it.
    QProcess::execute(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QString::fromLatin1(benchQueue)});
    return own.summary.sent == labelCount && queued.summary.sent == labelCount ? 0 : 1;
}
