#include "native.h"

#include "app/database/connection/database_key.h"
#include "app/database/schema/tables.h"

#include <QDir>
#include <QStandardPaths>

QString databaseFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("database.db"));
}

sql::OpenOptions connect()
{
    sql::OpenOptions options;
    options.path = &databaseFile;
    options.key = &DatabaseKey::resolve;
    options.schemaVersion = schema::schemaVersion;
    options.onCreate = &schema::onCreate;
    options.onUpgrade = &schema::onUpgrade;
    options.beforeOpen = &schema::beforeOpen;
    return options;
}
