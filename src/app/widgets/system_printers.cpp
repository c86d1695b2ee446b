#include "system_printers.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>

#include <cups/cups.h>

namespace {
std::optional<QString> option(const cups_dest_t& dest, const char* name)
{
    const char* value = cupsGetOption(name, dest.num_options, dest.options);
    return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
}

QString urlOf(const cups_dest_t& dest, const QString& name)
{
    return option(dest, "device-uri").value_or(option(dest, "printer-uri-supported").value_or(name));
}

// The destinations, freed when it goes.
struct Destinations {
    cups_dest_t* dests = nullptr;
    int count = 0;
    Destinations() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests); }
    ~Destinations() { cupsFreeDests(count, dests); }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;

    const cups_dest_t* find(const POSPrinter& printer) const
    {
        const cups_dest_t* byUrl = nullptr;
        const cups_dest_t* byName = nullptr;
        for (int i = 0; i < count; ++i) {
            const QString name = QString::fromUtf8(dests[i].name);
            if (urlOf(dests[i], name) == printer.deviceName && (!byUrl || name == printer.productId))
                byUrl = &dests[i];
            if (name == printer.deviceName)
                byName = &dests[i];
        }
        return byUrl ? byUrl : byName;
    }
};

// The queue named by the printer's display name when it still has the stored url: one request,
// where listing every queue costs one per queue.
std::optional<QString> namedQueue(const POSPrinter& printer)
{
    if (!printer.productId)
        return std::nullopt;
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.productId->toUtf8().constData(), nullptr);
    if (!dest)
        return std::nullopt;
    const bool same = urlOf(*dest, *printer.productId) == printer.deviceName;
    cupsFreeDests(1, dest);
    return same ? printer.productId : std::nullopt;
}

// The jobs still waiting anywhere on the scheduler: its job limit counts every queue, so another
// printer's full queue refuses this one's jobs too.
int activeJobs()
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count, jobs);
    return count;
}

struct CreatedJob {
    int id = 0;
    QString refusal; // why the scheduler refused, read before any other request replaces it
};

// A new job on the queue. The scheduler refuses jobs while too many wait (its MaxJobs, 500 by
// default), and a large batch of labels gets there; the queues drain as the printers work, so
// wait for room as long as they move, and give up when they have not moved for a minute.
CreatedJob createJob(const QByteArray& queue, const QByteArray& title, int optionCount, cups_option_t* options)
{
    constexpr int stalledMs = 60'000;
    QDeadlineTimer stalled(stalledMs);
    int lastActive = -1;
    while (true) {
        const int jobId = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), title.constData(), optionCount, options);
        if (jobId > 0)
            return {jobId, QString()};
        const ipp_status_t status = cupsLastError();
        CreatedJob refused{0, QString::fromUtf8(cupsLastErrorString())};
        if (status != IPP_STATUS_ERROR_NOT_POSSIBLE && status != IPP_STATUS_ERROR_BUSY)
            return refused;
        const int active = activeJobs();
        if (active == 0 || stalled.hasExpired())
            return refused; // not a full scheduler, or one that no longer moves
        if (lastActive < 0 || active < lastActive)
            stalled.setRemainingTime(stalledMs);
        lastActive = active;
        QThread::msleep(250);
    }
}

LabelPrintOutcome sendJob(const POSPrinter& printer, const LabelPrintJob& job)
{
    std::optional<QString> queue = namedQueue(printer);
    if (!queue)
        queue = printerQueue(printer);
    if (!queue)
        return {false, 0, QStringLiteral("the printer %1 is not available").arg(printer.deviceName)};
    const QByteArray name = queue->toUtf8();
    const QByteArray title = job.title.toUtf8();
    const QByteArray media = QStringLiteral("Custom.%1x%2mm").arg(job.pageMm.width()).arg(job.pageMm.height()).toUtf8();
    cups_option_t* options = nullptr;
    int optionCount = cupsAddOption("media", media.constData(), 0, &options);
    const CreatedJob created = createJob(name, title, optionCount, options);
    cupsFreeOptions(optionCount, options);
    if (created.id <= 0)
        return {false, 0, created.refusal};
    const int jobId = created.id;
    const auto refused = [] { return QString::fromUtf8(cupsLastErrorString()); };
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), jobId, title.constData(), CUPS_FORMAT_PDF, 1)
            != HTTP_STATUS_CONTINUE
        || cupsWriteRequestData(CUPS_HTTP_DEFAULT, job.pdf.constData(), size_t(job.pdf.size()))
            != HTTP_STATUS_CONTINUE) {
        const QString why = refused();
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), jobId, 0);
        return {false, 0, why};
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK)
        return {false, 0, refused()};
    return {true, jobId, QString()};
}
} // namespace

QList<POSPrinter> systemPrinters()
{
    const Destinations all;
    QList<POSPrinter> printers;
    for (int i = 0; i < all.count; ++i) {
        const cups_dest_t& dest = all.dests[i];
        const QString name = QString::fromUtf8(dest.name);
        printers.append(POSPrinter{urlOf(dest, name), option(dest, "printer-make-and-model"), name});
    }
    return printers;
}

std::optional<QString> printerQueue(const POSPrinter& printer)
{
    const Destinations all;
    const cups_dest_t* dest = all.find(printer);
    return dest ? std::optional<QString>(QString::fromUtf8(dest->name)) : std::nullopt;
}

QString printerProblem(const POSPrinter& printer)
{
    const Destinations all;
    const cups_dest_t* dest = all.find(printer);
    if (!dest)
        return QStringLiteral("the printer %1 is not available").arg(printer.deviceName);
    const QString name = QString::fromUtf8(dest->name);
    if (option(*dest, "printer-is-accepting-jobs") == QStringLiteral("false"))
        return QStringLiteral("the printer %1 does not accept jobs").arg(name);
    if (option(*dest, "printer-state") == QStringLiteral("5"))
        return QStringLiteral("the printer %1 is stopped").arg(name);
    return {};
}

QCoro::Task<LabelPrintOutcome> printPdfDirect(POSPrinter printer, LabelPrintJob job)
{
    // CUPS calls block on the scheduler; its default connection is per thread. Built outside the
    // co_await: GCC 12 destroys a capturing lambda written inside it twice.
    QFuture<LabelPrintOutcome> sent = QtConcurrent::run([printer, job] { return sendJob(printer, job); });
    co_return co_await sent;
}
