#include "fixtures/raw_file.h"
#include "platform/sql/json_list.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A list bound as one JSON array reads back through json_each as the values it was made of,
// whatever characters the texts hold and however large the numbers.
TEST(JsonList, ReadsBackThroughJsonEachAsTheValuesItWasMadeOf)
{
    QTemporaryDir dir;
    RawFile file(dir.filePath(QStringLiteral("t.db")));
    const QStringList texts{QString(), QStringLiteral("s00000000000001"), QStringLiteral("quote\" and back\\slash"),
                            QStringLiteral("tab\tnew\nline\x01"), QStringLiteral("é€ and 😀")};
    QStringList read;
    for (const sql::SqlRow& row :
         file->query(QStringLiteral("SELECT value FROM json_each(?) ORDER BY key"), {sql::jsonList(texts)}))
        read << row.value(0).toString();
    EXPECT_EQ(read, texts);

    const QList<qint64> numbers{0, -1, qint64(1) << 60, (qint64(1714521600005) << 16) + 65535};
    QList<qint64> readNumbers;
    for (const sql::SqlRow& row :
         file->query(QStringLiteral("SELECT value FROM json_each(?) ORDER BY key"), {sql::jsonList(numbers)}))
        readNumbers << row.value(0).toLongLong();
    EXPECT_EQ(readNumbers, numbers);
    EXPECT_TRUE(
        file->query(QStringLiteral("SELECT value FROM json_each(?)"), {sql::jsonList(QStringList())}).isEmpty());
}
