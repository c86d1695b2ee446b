/*
 * Gathers what is needed to open the application's database without opening it: path and key go in
 * as functions, so building the options neither looks up the folder nor touches the key file.
 */
#include "native.h"

#include "app/database/connection/database_key.h"
#include "app/database/queries/document_page.h"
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
    // If the schema's step throws, the text functions are not installed.
    options.beforeOpen = [](sql::Connection& connection) {
        schema::beforeOpen(connection);
        DocumentPage::installTextFunctions(connection);
    };
    return options;
}
