#pragma once

#include "platform/sql/database.h"

#include <QString>

// The database file "database.db" in the application-support folder.
QString databaseFile();

// Opening options for the application's database: its file, the configured cipher key and
// the schema's migrations. The file is opened and keyed by the first statement.
sql::OpenOptions connect();
