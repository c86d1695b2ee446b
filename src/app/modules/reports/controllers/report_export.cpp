/*
 * Puts an exported text into the downloads folder and reports the result through the navigator's
 * prompts. The save step finds the folder, then a worker thread writes the bytes and hands back an
 * outcome that decides between a message and a question. A yes to that question runs the same path
 * again with replacement allowed.
 */
#include "report_export.h"

#include "platform/navigation/navigator.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace {

ReportExport::Outcome writeNow(const QString& path, const QByteArray& bytes, bool replace)
{
    if (!replace && QFileInfo::exists(path))
        return ReportExport::Outcome::exists;
    QSaveFile file(path);
    // The bytes go to a temporary file that takes the target's name only at commit. If an earlier
    // step fails, the destructor discards it and an existing target keeps its content.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return ReportExport::Outcome::notWritten;
    return ReportExport::Outcome::written;
}

void tell(const QString& message)
{
    nav::Navigator::instance().prompts().showMessage(message);
}

// With `replace` set the outcome is never `exists`, so the question is asked at most once per
// export. The callback captures copies because the answer may come after this coroutine has
// finished.
QCoro::Task<void> writeAndTell(QString folder, QString fileName, QString text, bool replace)
{
    QCoro::Task<ReportExport::Outcome> writing = ReportExport::write(folder, fileName, text, replace);
    const ReportExport::Outcome outcome = co_await std::move(writing);
    if (outcome == ReportExport::Outcome::written) {
        tell(ReportExport::exported);
    } else if (outcome == ReportExport::Outcome::notWritten) {
        tell(ReportExport::failed);
    } else {
        nav::Navigator::instance().prompts().confirm(
            ReportExport::replaceTitle, ReportExport::replaceQuestion(fileName), [folder, fileName, text](bool yes) {
                if (yes)
                    writeAndTell(folder, fileName, text, true);
            });
    }
}

} // namespace

QString ReportExport::replaceQuestion(const QString& fileName)
{
    return fileName + QStringLiteral(" is already in the download folder.\nDo you want to replace it?");
}

QString ReportExport::downloadsFolder()
{
    // A new account's desktop names the folder before anything has made it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return !folder.isEmpty() && QDir().mkpath(folder) ? folder : QString();
}

// For example, "../x" first becomes ".._x" and then "_._x". An empty name passes through
// unchanged.
QString ReportExport::safeFileName(QString name)
{
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            c = QLatin1Char('_');
    }
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return name;
}

QCoro::Task<ReportExport::Outcome> ReportExport::write(QString folder, QString fileName, QString text, bool replace)
{
    const QString path = folder + QLatin1Char('/') + safeFileName(fileName);
    QFuture<ReportExport::Outcome> writing = QtConcurrent::run(writeNow, path, text.toUtf8(), replace);
    co_return co_await writing;
}

QCoro::Task<void> ReportExport::save(QString fileName, QString text)
{
    const QString folder = downloadsFolder();
    if (folder.isEmpty()) {
        tell(noFolder);
        co_return;
    }
    QCoro::Task<void> writing = writeAndTell(folder, fileName, text, false);
    co_await std::move(writing);
}
