#include "system_printers.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>

#include <cups/cups.h>

#include <cmath>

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

// The printer's queue, found the cheap way first.
std::optional<QString> queueOf(const POSPrinter& printer)
{
    std::optional<QString> queue = namedQueue(printer);
    return queue ? queue : printerQueue(printer);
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

// A millimetre length as PWG media names write it: whole numbers bare, else with its decimals.
QString pwgLength(qreal mm)
{
    return QString::number(mm, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// The media option of a label's page, in the form the queue takes: the named size of that page
// when the queue has it, else a custom size when the queue takes one that large, else none (the
// queue prints on the media it has loaded; the PDF's page already carries the label's size). A
// job asking for media the printer lacks is refused by it and cancelled by the scheduler.
std::optional<QByteArray> mediaOption(const QByteArray& queue, const QSizeF& pageMm)
{
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), nullptr);
    if (!dest)
        return std::nullopt;
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    std::optional<QByteArray> chosen;
    if (info) {
        QList<QByteArray> candidates;
        if (const pwg_media_t* named =
                pwgMediaForSize(int(std::lround(pageMm.width() * 100)), int(std::lround(pageMm.height() * 100))))
            candidates.append(QByteArray(named->pwg));
        const QString size = pwgLength(pageMm.width()) + QLatin1Char('x') + pwgLength(pageMm.height()) + u"mm";
        candidates.append((QStringLiteral("custom_") + size + QLatin1Char('_') + size).toUtf8());
        for (const QByteArray& candidate : candidates) {
            if (cupsCheckDestSupported(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA, candidate.constData())) {
                chosen = candidate;
                break;
            }
        }
        cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
    return chosen;
}

LabelPrintOutcome sendJob(const POSPrinter& printer, const LabelPrintJob& job)
{
    const std::optional<QString> queue = queueOf(printer);
    if (!queue)
        return {false, 0, QStringLiteral("the printer %1 is not available").arg(printer.deviceName)};
    const QByteArray name = queue->toUtf8();
    const QByteArray title = job.title.toUtf8();
    const std::optional<QByteArray> media = mediaOption(name, job.pageMm);
    cups_option_t* options = nullptr;
    int optionCount = 0;
    if (media)
        optionCount = cupsAddOption(CUPS_MEDIA, media->constData(), optionCount, &options);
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

// What the scheduler says of one job now.
struct JobStatus {
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    QString message; // the printer's or scheduler's word on it, "" when none
    bool known = false;
};

JobStatus jobStatus(int jobId)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = QStringLiteral("ipp://localhost/jobs/%1").arg(jobId).toUtf8();
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char* const wanted[] = {"job-state", "job-printer-state-message", "job-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/jobs/");
    JobStatus status;
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
        if (ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
            status.state = ipp_jstate_t(ippGetInteger(state, 0));
            status.known = true;
        }
        for (const char* name : {"job-printer-state-message", "job-state-message"}) {
            ipp_attribute_t* message = ippFindAttribute(response, name, IPP_TAG_TEXT);
            if (message && ippGetString(message, 0, nullptr) && *ippGetString(message, 0, nullptr)) {
                status.message = QString::fromUtf8(ippGetString(message, 0, nullptr));
                break;
            }
        }
    }
    ippDelete(response);
    return status;
}

bool queueStopped(const QString& queue)
{
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), nullptr);
    if (!dest)
        return true;
    const bool stopped = option(*dest, "printer-state") == QStringLiteral("5");
    cupsFreeDests(1, dest);
    return stopped;
}

QString withReason(const QString& what, const QString& message)
{
    return message.isEmpty() ? what : what + QStringLiteral(" (") + message + QLatin1Char(')');
}

// Waits for the job to end: "" once it printed, else why it did not. A held job, or one
// waiting on a stopped queue, ends the wait: it will not print without somebody acting.
QString jobEnd(const QString& queue, int jobId)
{
    constexpr int stalledMs = 5 * 60'000;
    QDeadlineTimer stalled(stalledMs);
    std::optional<ipp_jstate_t> last;
    while (true) {
        const JobStatus status = jobStatus(jobId);
        if (!status.known)
            return QStringLiteral("the job %1 on the printer %2 is no longer known").arg(jobId).arg(queue);
        switch (status.state) {
        case IPP_JSTATE_COMPLETED:
            return {};
        case IPP_JSTATE_CANCELED:
            return withReason(QStringLiteral("the printer %1 cancelled the job").arg(queue), status.message);
        case IPP_JSTATE_ABORTED:
            return withReason(QStringLiteral("the printer %1 aborted the job").arg(queue), status.message);
        case IPP_JSTATE_HELD:
            return withReason(QStringLiteral("the job is held on the printer %1").arg(queue), status.message);
        default:
            break;
        }
        if (status.state != IPP_JSTATE_PROCESSING && queueStopped(queue))
            return withReason(QStringLiteral("the printer %1 is stopped").arg(queue), status.message);
        if (last != status.state) {
            stalled.setRemainingTime(stalledMs);
            last = status.state;
        }
        if (stalled.hasExpired())
            return withReason(QStringLiteral("the printer %1 did not finish the job").arg(queue), status.message);
        QThread::msleep(200);
    }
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

QCoro::Task<QStringList> followPrintJobs(POSPrinter printer, QList<int> jobIds)
{
    // Blocking requests, one job after another: the queue prints them in that order, so by the
    // time one has ended the next ones are mostly done too.
    QFuture<QStringList> followed = QtConcurrent::run([printer, jobIds] {
        const std::optional<QString> queue = queueOf(printer);
        QStringList ends;
        for (int jobId : jobIds)
            ends.append(queue ? jobEnd(*queue, jobId)
                              : QStringLiteral("the printer %1 is not available").arg(printer.deviceName));
        return ends;
    });
    co_return co_await followed;
}
