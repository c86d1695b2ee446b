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

QString readFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(keyEntry))
            return line.mid(keyEntry.size());
    }
    return {};
}

void writeToFile(const QString& path, const QString& key)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // Owner-only from the first byte: the key never sits in a file others can read.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        throw sql::SqlError(QStringLiteral("The database key cannot be stored in %1: %2").arg(path, file.errorString()));
    }
    file.write((keyEntry + key + QLatin1Char('\n')).toUtf8());
    if (!file.commit())
        throw sql::SqlError(QStringLiteral("The database key cannot be stored in %1: %2").arg(path, file.errorString()));
}

void requireValid(const QString& key, const QString& source)
{
    if (!isValid(key)) {
        throw sql::SqlError(
            QStringLiteral("The database key from %1 must be 12 letters and digits").arg(source));
    }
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
    if (const QString stored = readFromFile(path); !stored.isEmpty()) {
        requireValid(stored, path);
        return stored;
    }
    const QString key = generate();
    writeToFile(path, key);
    return key;
}

} // namespace DatabaseKey
