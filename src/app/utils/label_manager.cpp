#include "label_manager.h"

#include "app/database/models/batch_specification_db.h"
#include "app/database/models/inventory_db.h"
#include "app/database/models/preference_db.h"
#include "app/database/models/specification_db.h"
#include "app/utils/account/company.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/utils/label_pdf.h"
#include "app/domain/log_categories.h"

#include <QCoroFuture>
#include <QDebug>
#include <QImage>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <coroutine>
#include <map>
#include <memory>
#include <vector>

namespace {

// The piece count of the batch's newest live status row; 0 when it has none.
QCoro::Task<int> pieceCount(QString batchId)
{
    const auto latest = co_await InventoryDB::instance().getLatestInventoriesWithStatus(std::nullopt, batchId);
    if (!latest)
        co_return 0;
    try {
        co_return int(PieceArrays::stageIndicesFromJson(latest->status.statesMap).size());
    } catch (const std::exception& error) {
        qCWarning(lcPrint).noquote() << "The pieces of the batch cannot be read:" << error.what();
        co_return 0;
    }
}

// The stored printer; none when nothing is stored or it cannot be read (logged), so that the
// picker is offered again rather than nothing happening.
QCoro::Task<std::optional<POSPrinter>> storedPrinter()
{
    const auto stored = co_await PreferenceDB::instance().getString(Preferences::selectedPrinter);
    if (!stored)
        co_return std::nullopt;
    try {
        co_return POSPrinter::fromJsonText(*stored);
    } catch (const std::exception& error) {
        qCWarning(lcPrint).noquote() << "The stored printer cannot be read:" << error.what();
        co_return std::nullopt;
    }
}

// One request's labels, handed out to the capture workers in piece order. Captures run side by
// side, but each job waits for its turn to be sent, so that the jobs reach the printer in the
// order asked (on a roll, the labels sit in the order of the pieces).
struct LabelRun {
    LabelPrintServices services;
    POSPrinter printer;
    std::function<LabelContent(int)> makeLabel;
    QList<int> indices;
    qsizetype next = 0; // the next label to capture
    bool stopped = false; // no further label is handed out
    qsizetype turn = 0; // the label whose job is sent next
    std::map<qsizetype, std::coroutine_handle<>> waiting; // labels ready and waiting for their turn
    QList<int> sentJobs;
    QList<int> sentIndices; // the piece index of each sent job
    QList<int> failedIndices;
    QString firstProblem;
};

// Suspends a label's worker until the label's turn to be sent has come.
struct TurnOf {
    LabelRun& run;
    qsizetype position;
    bool await_ready() const noexcept { return run.turn == position; }
    void await_suspend(std::coroutine_handle<> waiter) { run.waiting[position] = waiter; }
    void await_resume() const noexcept {}
};

// The label at the turn has been sent (or has failed): the next one's worker goes on, from the
// event loop, so that a long run does not nest one resumption in another.
void passTurn(LabelRun& run)
{
    ++run.turn;
    const auto found = run.waiting.find(run.turn);
    if (found == run.waiting.end())
        return;
    const std::coroutine_handle<> waiter = found->second;
    run.waiting.erase(found);
    QTimer::singleShot(0, [waiter] { waiter.resume(); });
}

// A label's job, or why it could not be made.
struct MadeJob {
    LabelPrintJob job;
    QString problem;
};

MadeJob madeJob(const QImage& image, const LabelContent& label)
{
    try {
        return {LabelManager::printJob(image, label), QString()};
    } catch (const std::exception& error) {
        return {{}, QString::fromUtf8(error.what())};
    }
}

void failed(LabelRun& run, int index, const QString& problem, bool checkPrinter)
{
    run.failedIndices.append(index);
    if (run.firstProblem.isEmpty())
        run.firstProblem = problem;
    // A printer that went away fails every later job too: stop handing out labels.
    if (checkPrinter && !run.services.printerProblem(run.printer).isEmpty())
        run.stopped = true;
}

// Captures and sends labels one after another until none is left.
QCoro::Task<void> printWorker(std::shared_ptr<LabelRun> run)
{
    while (!run->stopped && run->next < run->indices.size()) {
        const qsizetype position = run->next++;
        const int index = run->indices[position];
        const LabelContent label = run->makeLabel(index);
        const QImage image = co_await run->services.capture(label);
        MadeJob made;
        if (image.isNull()) {
            made.problem = QStringLiteral("a label could not be drawn");
        } else {
            // The PDF is compressed on a pool thread while this thread captures the next labels.
            QFuture<MadeJob> making = QtConcurrent::run(&madeJob, image, label);
            made = co_await making;
        }
        co_await TurnOf{*run, position};
        if (!made.problem.isEmpty()) {
            failed(*run, index, made.problem, true);
        } else {
            const LabelPrintOutcome outcome = co_await run->services.print(run->printer, std::move(made.job));
            if (outcome.sent) {
                run->sentJobs.append(outcome.jobId);
                run->sentIndices.append(index);
            } else {
                failed(*run, index, outcome.problem, true);
            }
        }
        passTurn(*run);
    }
}

// "1, 3, 5-7": piece numbers in the order given, runs of consecutive numbers joined.
QString pieceList(const QList<int>& pieces)
{
    QStringList parts;
    for (qsizetype i = 0; i < pieces.size();) {
        qsizetype last = i;
        while (last + 1 < pieces.size() && pieces[last + 1] == pieces[last] + 1)
            ++last;
        parts << (last > i + 1 ? QStringLiteral("%1-%2").arg(pieces[i]).arg(pieces[last])
                               : QString::number(pieces[i]));
        if (last == i + 1)
            parts << QString::number(pieces[last]);
        i = last + 1;
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

LabelManager::LabelManager(LabelPrintServices services) : m_services(std::move(services))
{
}

QString LabelManager::printerProblemMessage(const QString& problem)
{
    return QStringLiteral("Labels cannot be printed: %1\nChoose a printer that is ready and try again.").arg(problem);
}

QString LabelManager::unprintableCodeMessage(const QString& batchNo, const QString& problem)
{
    return QStringLiteral("The labels of batch %1 cannot be printed: %2.\nNothing was printed.").arg(batchNo, problem);
}

QString LabelManager::failedJobsMessage(const QString& batchNo, const QList<int>& pieces, int total,
                                        const QString& problem)
{
    return QStringLiteral("%1 of %2 labels of batch %3 were not printed (pieces %4): %5\n"
                          "Check the printer and print them again.")
        .arg(pieces.size())
        .arg(total)
        .arg(batchNo, pieceList(pieces), problem);
}

LabelPrintJob LabelManager::printJob(const QImage& image, const LabelContent& label)
{
    const QSizeF page(label.config.width, label.config.height);
    return LabelPrintJob{labelPdf(image, page), label.code, page};
}

QCoro::Task<void> LabelManager::printAfterPick(QString batchNo, std::optional<QList<int>> pieces,
                                               std::function<void()> onError, POSPrinter printer)
{
    LabelPrintServices services = m_services;
    try {
        co_await PreferenceDB::instance().putString(Preferences::selectedPrinter, printer.toJsonText());
    } catch (const std::exception& error) {
        qCWarning(lcPrint).noquote() << "The printer cannot be stored:" << error.what();
        co_return;
    }
    co_await LabelManager(services).printBatchSticker(batchNo, pieces, onError);
}

QCoro::Task<LabelPrintSummary> LabelManager::printBatchSticker(QString batchNo, std::optional<QList<int>> pieces,
                                                               std::function<void()> onError)
{
    const LabelPrintServices services = m_services;
    const std::optional<POSPrinter> printer = co_await storedPrinter();
    if (!printer) {
        auto self = std::make_shared<LabelManager>(services);
        // Built outside the co_await: GCC 12 destroys a capturing lambda written inside it twice.
        LabelPrintServices::PrinterResult onPick = [self, batchNo, pieces, onError,
                                                    services](bool chosen, std::optional<POSPrinter> picked) {
            if (chosen && picked)
                self->printAfterPick(batchNo, pieces, onError, *picked); // runs on; the request ends here
            else if (chosen)
                services.showMessage(noDeviceMessage);
        };
        co_await services.pickPrinter(onPick);
        co_return {};
    }

    const LabelPrintConfig config = (co_await LabelPrintConfig::fromPref()).value_or(LabelPrintConfig{});
    const auto batch = co_await InventoryDB::instance().getLatestInventoryByBatchNo(batchNo);
    if (!batch) {
        services.showMessage(invalidBatchMessage);
        co_return {};
    }
    QList<specification_info> productSpecs;
    if (config.productSpec)
        productSpecs = co_await SpecificationDB::instance().getProductSpecifications(batch->product.id);
    QList<BatchSpecificationEntry> batchSpecs;
    if (config.batchSpec)
        batchSpecs =
            co_await BatchSpecificationDB::instance().getBatchSpecificationSchemaNameByInventoryId(batch->inventory.id);

    const int count = co_await pieceCount(batch->inventory.id);
    QList<int> indices;
    if (!pieces) {
        for (int i = 0; i < count; ++i)
            indices.append(i);
    } else {
        for (int number : *pieces) {
            if (number < 1 || number > count) {
                services.showMessage(outOfIndexMessage);
                if (onError)
                    onError();
                co_return {};
            }
            indices.append(number - 1);
        }
    }
    if (count == 0 || indices.isEmpty())
        co_return {};

    const std::optional<Company> company = co_await Company::fromPref();
    const std::optional<QString> companyName = company ? std::optional<QString>(company->companyName) : std::nullopt;

    const auto makeLabel = [companyName, config, batch = *batch, productSpecs, batchSpecs](int index) {
        return LabelContent::make(companyName, config, batch, index, productSpecs, batchSpecs,
                                  QDateTime::currentDateTime());
    };
    // The highest piece number gives the longest code: when its label prints readably, all do.
    const int longest = *std::max_element(indices.cbegin(), indices.cend());
    if (const QString problem = services.codeProblem(makeLabel(longest)); !problem.isEmpty()) {
        services.showMessage(unprintableCodeMessage(batchNo, problem));
        co_return {};
    }

    if (const QString problem = services.printerProblem(*printer); !problem.isEmpty()) {
        services.showMessage(printerProblemMessage(problem));
        co_return {};
    }

    auto run = std::make_shared<LabelRun>();
    run->services = services;
    run->printer = *printer;
    run->indices = indices;
    run->makeLabel = makeLabel;
    std::vector<QCoro::Task<void>> workers;
    for (qsizetype i = 0; i < std::min<qsizetype>(maxCapturesAtOnce, indices.size()); ++i)
        workers.push_back(printWorker(run));
    for (QCoro::Task<void>& worker : workers)
        co_await std::move(worker);

    // A job the scheduler took can still end unprinted: refused by the printer, cancelled, held.
    if (!run->sentJobs.isEmpty() && services.followJobs) {
        const QStringList ends = co_await services.followJobs(run->printer, run->sentJobs);
        for (qsizetype i = 0; i < ends.size() && i < run->sentIndices.size(); ++i)
            if (!ends[i].isEmpty())
                failed(*run, run->sentIndices[i], ends[i], false);
    }

    // Labels a stopped run never reached were not printed either.
    for (qsizetype position = run->next; position < run->indices.size(); ++position)
        run->failedIndices.append(run->indices[position]);
    LabelPrintSummary summary;
    summary.failed = int(run->failedIndices.size());
    summary.sent = int(indices.size()) - summary.failed;
    if (summary.failed > 0) {
        QList<int> pieceNumbers;
        for (int index : std::as_const(run->failedIndices))
            pieceNumbers.append(index + 1);
        std::sort(pieceNumbers.begin(), pieceNumbers.end());
        services.showMessage(failedJobsMessage(batchNo, pieceNumbers, int(indices.size()), run->firstProblem));
    }
    co_return summary;
}
