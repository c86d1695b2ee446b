#include "utils.h"

#include "app/connection/pocketbase_service.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

QString Utils::generateRandomString(int length)
{
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QRandomGenerator random(QRandomGenerator::system()->generate());
    QString id;
    id.reserve(length);
    for (int i = 0; i < length; ++i)
        id += alphabet.at(int(random.bounded(36u)));
    return id;
}

bool Utils::isAdmin()
{
    const auto user = PocketBaseService::instance().pb().authStore().model();
    if (!user)
        throw std::runtime_error("Nobody is signed in");
    const QJsonValue type = user->data.value(QStringLiteral("account_type"));
    return type.isDouble() && type.toDouble() == 0;
}

QString Utils::generateNextNumber(const QString& last)
{
    static const QRegularExpression pattern(QStringLiteral("(\\D*)(\\d+)(\\D*)"));
    const QRegularExpressionMatch match = pattern.match(last);
    if (!match.hasMatch() || match.capturedStart() != 0)
        return {};
    const QString digits = match.captured(2);
    bool ok = false;
    const qulonglong n = digits.toULongLong(&ok);
    if (!ok || n >= qulonglong(std::numeric_limits<qint64>::max()))
        return {};
    return match.captured(1) + QString::number(n + 1).rightJustified(digits.size(), QLatin1Char('0')) + match.captured(3);
}

QString Utils::getFinancialDay(const QDateTime& date)
{
    const QDate day = date.toLocalTime().date();
    return QString::number(day.dayOfYear()).rightJustified(3, QLatin1Char('0'));
}

QList<int> Utils::parsePrintNumberInput(const QString& text)
{
    QList<int> numbers;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        if (!part.contains(QLatin1Char('-'))) {
            const int n = part.trimmed().toInt(&ok);
            if (ok)
                numbers << n;
            continue;
        }
        const QStringList ends = part.split(QLatin1Char('-'));
        if (ends.size() != 2)
            continue;
        bool okFrom = false, okTo = false;
        const int from = ends[0].trimmed().toInt(&okFrom);
        const int to = ends[1].trimmed().toInt(&okTo);
        if (!okFrom || !okTo)
            continue;
        for (int n = from; n <= to; ++n)
            numbers << n;
    }
    return numbers;
}

QString Utils::companyLogoFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("company_logo.png"));
}

QCoro::Task<std::optional<QByteArray>> Utils::getCompanyLogo()
{
    QFile file(companyLogoFile());
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "The company logo cannot be read:" << file.errorString();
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
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        qWarning().noquote() << "The company logo cannot be saved:" << file.errorString();
    co_return;
}

QCoro::Task<void> Utils::deleteCompanyLogo()
{
    QFile file(companyLogoFile());
    if (!file.remove())
        qWarning().noquote() << "The company logo cannot be deleted:" << file.errorString();
    co_return;
}

QCoro::Task<QByteArray> Utils::compressAndResizeImage(QByteArray bytes)
{
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        throw std::runtime_error("Unable to decode image.");
    const QImage scaled = image.scaledToWidth(300, Qt::SmoothTransformation);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    if (!writer.write(scaled.convertToFormat(QImage::Format_RGB32)))
        throw std::runtime_error("Unable to encode image.");
    co_return jpeg;
}
