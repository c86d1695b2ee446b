// Prints the labels of a batch of 1,000 pieces to a cups-pdf test queue, as the print-label
// dialog does (off-screen capture, one single-page PDF job per piece), and reports labels per
// second and the process's peak memory. The queue is a bench queue of its own, removed at the
// end with the jobs still waiting (cups-pdf writes a few a second), so the tests' queue is
// left as it was.
#include "app/database/models/preference_db.h"
#include "app/utils/label_manager.h"
#include "app/widgets/label_print_services.h"
#include "app/widgets/system_printers.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/label_batch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr int labelCount = 1000;
const char* benchQueue = "TarnPDFBench";

double peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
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

    QElapsedTimer timer;
    timer.start();
    LabelPrintServices services = labelPrintServices();
    services.showMessage = [](const QString& message) { std::fprintf(stderr, "message: %s\n", qPrintable(message)); };
    const LabelPrintSummary summary = await(LabelManager(services).printBatchSticker(batchNo, std::nullopt, {}));
    const double seconds = timer.nsecsElapsed() / 1e9;

    std::printf("labels sent: %d of %d, failed: %d\n", summary.sent, labelCount, summary.failed);
    std::printf("time: %.2f s, labels per second: %.1f (at most %d captures at once, each waiting %d ms)\n", seconds,
                summary.sent / seconds, LabelManager::maxCapturesAtOnce, config.processTime);
    std::printf("peak memory: %.1f MB (%.1f MB before printing)\n", peakMemoryMb(), memoryBefore);

    // The queue goes with its waiting jobs: it shares the tests' url and must not be listed beside it.
    QProcess::execute(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QString::fromLatin1(benchQueue)});
    return summary.sent == labelCount ? 0 : 1;
}
