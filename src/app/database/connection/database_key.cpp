#include "database_key.h"

#include "platform/sql/sql_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

namespace DatabaseKey {

namespace {

const QString keyEntry = QStringLiteral("db_key=");

QString generate()
{
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString key;
    for (int i = 0; i < 12; ++i)
        key += alphabet.at(int(QRandomGenerator::system()->bounded(quint32(alphabet.size()))));
    return key;
}

// The key kept in an existing file. Anything but one recognised line is an error: the file
// may hold the only copy of the key that opens the database, so it is never replaced.
QString readFromFile(const QString& path)
{
    QFile file(path);
    const auto unreadable = [&] {
        return sql::DatabaseKeyError(
            QStringLiteral("The database key file %1 cannot be read: %2").arg(path, file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw unreadable();
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(keyEntry))
            return line.mid(keyEntry.size());
    }
    if (file.error() != QFileDevice::NoError)
        throw unreadable();
    throw sql::DatabaseKeyError(
        QStringLiteral("The database key file %1 has no line %2<12 letters and digits>; it was left unchanged")
            .arg(path, keyEntry));
}

void writeToFile(const QString& path, const QString& key)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // Owner-only from the first byte: the key never sits in a file others can read.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        throw sql::SqlError(
            QStringLiteral("The database key cannot be stored in %1: %2").arg(path, file.errorString()));
    }
    file.write((keyEntry + key + QLatin1Char('\n')).toUtf8());
    if (!file.commit())
        throw sql::SqlError(
            QStringLiteral("The database key cannot be stored in %1: %2").arg(path, file.errorString()));
}

void requireValid(const QString& key, const QString& source)
{
    if (!isValid(key))
        throw sql::DatabaseKeyError(
            QStringLiteral("The database key from %1 must be 12 letters and digits").arg(source));
}

} // namespace

bool isValid(const QString& key)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{12}$"));
    return form.match(key).hasMatch();
}

QString configFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Tarn/tarn.conf"));
}

QString resolve()
{
    if (qEnvironmentVariableIsSet(environmentVariable)) {
        const QString key = qEnvironmentVariable(environmentVariable);
        requireValid(key, QString::fromLatin1(environmentVariable));
        return key;
    }
    const QString path = configFile();
    // Only a file that is not there at all is a first start; a dangling link is not.
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink()) {
        const QString key = generate();
        writeToFile(path, key);
        return key;
    }
    const QString stored = readFromFile(path);
    requireValid(stored, path);
    return stored;
}

} // namespace DatabaseKey
