/*
 * Holds helpers for day numbers, print input, the company logo and record, image compression, and
 * wiping and restarting the application. Failures go two ways: the logo files and the restart log
 * a warning and carry on, while print input, the company record and image compression throw to the
 * caller. deleteDB ties several of these together: it closes the database, removes its files and
 * the logo, then leaves the restart to a timer.
 */
#include "utils.h"

#include "app/database/connection/native.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/preference_db.h"
#include "app/domain/log_categories.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QJsonDocument>
#include <QProcess>
#include <QTimer>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

QString Utils::getFinancialDay(const QDateTime& date)
{
    // The day is counted in local time, so an evening in UTC may already be the next day; 1
    // February gives 032.
    const QDate day = date.toLocalTime().date();
    return QString::number(day.dayOfYear()).rightJustified(3, QLatin1Char('0'));
}

QList<int> Utils::parsePrintNumberInput(const QString& text, int pieceCount)
{
    const auto wholeNumber = [](const QString& part) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok)
            throw std::invalid_argument("Not a whole number: \"" + part.toStdString() + "\"");
        return n;
    };
    QList<int> numbers;
    for (const QString& part : text.split(QLatin1Char(','))) {
        // A dash anywhere makes the part a range, so -5 splits into an empty text and 5 and fails
        // as no whole number.
        if (!part.contains(QLatin1Char('-'))) {
            numbers << wholeNumber(part);
            continue;
        }
        const QStringList ends = part.split(QLatin1Char('-'));
        if (ends.size() != 2)
            continue;
        const int from = wholeNumber(ends[0]);
        const int to = wholeNumber(ends[1]);
        if (qint64(to) < qint64(from) - 1)
            throw std::out_of_range("The range " + part.toStdString() + " runs backwards");
        if (to > pieceCount)
            throw std::out_of_range(printNumbersRefused);
        // Counted in 64 bits, as an int would overflow stepping past a range that ends at the
        // largest int.
        for (qint64 n = from; n <= to; ++n)
            numbers << int(n);
    }
    return numbers;
}

QString Utils::companyLogoFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("company_logo.png"));
}

QCoro::Task<std::optional<QByteArray>> Utils::getCompanyLogo()
{
    QFile file(companyLogoFile());
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcApp).noquote() << "The company logo cannot be read:" << file.errorString();
        co_return std::nullopt;
    }
    co_return file.readAll();
}

QCoro::Task<bool> Utils::companyLogoExists()
{
    co_return QFile::exists(companyLogoFile());
}

QCoro::Task<void> Utils::saveCompanyLogo(QByteArray bytes)
{
    const QString path = companyLogoFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed open or
    // a short write leaves the earlier logo in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        qCWarning(lcApp).noquote() << "The company logo cannot be saved:" << file.errorString();
    co_return;
}

QCoro::Task<void> Utils::deleteCompanyLogo()
{
    QFile file(companyLogoFile());
    if (!file.remove())
        qCWarning(lcApp).noquote() << "The company logo cannot be deleted:" << file.errorString();
    co_return;
}

QCoro::Task<std::optional<QJsonObject>> Utils::getCompanyData()
{
    const std::optional<QString> stored = co_await PreferenceDB::instance().getString(Preferences::companyData);
    if (!stored)
        co_return std::nullopt;
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (!json.isObject())
        throw std::runtime_error("The cached company record is no JSON object: " + error.errorString().toStdString());
    co_return json.object();
}

namespace {
// What the work off the window's thread hands back: the JPEG, or the reason there is none.
struct Compressed {
    QByteArray jpeg;
    std::string failure;
};

QByteArray encodeJpeg(const QImage& image)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    if (!writer.write(image))
        throw std::runtime_error("Unable to encode image.");
    return jpeg;
}

// Runs on a pool thread and returns failures as text: an ordinary exception leaving QtConcurrent
// work would arrive as QUnhandledException rather than as itself.
Compressed compressNow(const QByteArray& bytes)
{
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return {{}, "Unable to decode image."};
    try {
        // Pictures narrower than 300 pixels are enlarged too. RGB32 drops transparency, which JPEG
        // cannot hold.
        QImage current = image.scaledToWidth(300, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
        QByteArray jpeg = encodeJpeg(current);
        // Each step shrinks the previous picture: 300 pixels wide, then 270, then 243. Truncation
        // takes at least one pixel off each side, so the loop ends; once a side is 1 pixel it
        // stops whatever the size.
        while (jpeg.size() > Utils::maxImageBytes && current.width() > 1 && current.height() > 1) {
            current = current.scaled(int(current.width() * 0.9), int(current.height() * 0.9), Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
            jpeg = encodeJpeg(current);
        }
        return {std::move(jpeg), {}};
    } catch (const std::exception& error) {
        return {{}, error.what()};
    }
}
} // namespace

QCoro::Task<QByteArray> Utils::compressAndResizeImage(QByteArray bytes)
{
    // A large picture takes a while to decode: off the window's thread, so that the window
    // answers meanwhile.
    QFuture<Compressed> compressing = QtConcurrent::run(compressNow, std::move(bytes));
    Compressed done = co_await compressing;
    if (!done.failure.empty())
        throw std::runtime_error(done.failure);
    co_return std::move(done.jpeg);
}

Utils::Restart Utils::currentRestart()
{
    // arguments() begins with the program's own name, which mid(1) drops, as the program is passed
    // apart from its arguments.
    return Restart{QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1), QDir::currentPath()};
}

void Utils::restartApplication(const Restart& restart)
{
    QProcess process;
    process.setProgram(restart.program);
    process.setArguments(restart.arguments);
    process.setWorkingDirectory(restart.workingDirectory);
    // The exit follows just on success, so a failed start leaves this process running.
    if (!process.startDetached()) {
        qCWarning(lcApp).noquote() << "The application cannot start again:" << process.errorString();
        return;
    }
    QCoreApplication::exit(0);
}

QCoro::Task<void> Utils::deleteDB(std::function<void()> restart)
{
    // Closed before the files go, since some platforms refuse to delete an open file.
    co_await InventoryAppDatabase::instance().close();
    InventoryAppDatabase::resetInstance();
    const QString file = databaseFile();
    // SQLite keeps these files beside the database, and a journal left behind could be taken for
    // part of a new one of the same name. An absent file is passed over; one that cannot be
    // deleted is logged and the loop goes on.
    for (const QString& suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::exists(file + suffix) && !QFile::remove(file + suffix))
            qCWarning(lcApp).noquote() << "Cannot delete" << file + suffix;
    }
    co_await deleteCompanyLogo();
    if (!restart) {
        // Captured by value, as the timer fires after this coroutine has ended.
        const Restart again = currentRestart();
        restart = [again] { restartApplication(again); };
    }
    // With the application object as context, the timer does not call restart once that object is
    // gone.
    QTimer::singleShot(1000, QCoreApplication::instance(), std::move(restart));
}
