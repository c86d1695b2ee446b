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
#include <QtConcurrent>

#include <algorithm>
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

// One request's labels, handed out to the capture workers in piece order.
struct LabelRun {
    LabelPrintServices services;
    POSPrinter printer;
    std::function<LabelContent(int)> makeLabel;
    QList<int> indices;
    qsizetype next = 0;
    LabelPrintSummary summary;
    QString firstProblem;
};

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

void failed(LabelRun& run, const QString& problem)
{
    ++run.summary.failed;
    if (run.firstProblem.isEmpty())
        run.firstProblem = problem;
    // A printer that went away fails every later job too: stop handing out labels.
    if (!run.services.printerProblem(run.printer).isEmpty())
        run.next = run.indices.size();
}

// Captures and sends labels one after another until none is left.
QCoro::Task<void> printWorker(std::shared_ptr<LabelRun> run)
{
    while (run->next < run->indices.size()) {
        const LabelContent label = run->makeLabel(run->indices[run->next++]);
        const QImage image = co_await run->services.capture(label);
        if (image.isNull()) {
            failed(*run, QStringLiteral("a label could not be drawn"));
            continue;
        }
        // The PDF is compressed on a pool thread while this thread captures the next labels.
        QFuture<MadeJob> making = QtConcurrent::run(&madeJob, image, label);
        MadeJob made = co_await making;
        if (!made.problem.isEmpty()) {
            failed(*run, made.problem);
            continue;
        }
        const LabelPrintOutcome outcome = co_await run->services.print(run->printer, std::move(made.job));
        if (outcome.sent)
            ++run->summary.sent;
        else
            failed(*run, outcome.problem);
    }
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

QString LabelManager::failedJobsMessage(int failed, int total, const QString& problem)
{
    return QStringLiteral("%1 of %2 labels were not printed: %3\nCheck the printer and print them again.")
        .arg(failed)
        .arg(total)
        .arg(problem);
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

    // Labels a stopped run never reached were not printed either.
    run->summary.failed = int(indices.size()) - run->summary.sent;
    if (run->summary.failed > 0)
        services.showMessage(failedJobsMessage(run->summary.failed, int(indices.size()), run->firstProblem));
    co_return run->summary;
}
