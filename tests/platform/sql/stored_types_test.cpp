/*
 * Checks what the engine really holds after values, records and companions are written through
 * sql::Connection. One record type with fields of different kinds is mapped by a Schema
 * specialisation, and the fixture creates its table in a fresh temporary file for each test. The
 * tests write by several paths and then ask the engine, through typeof() and quote(), for storage
 * class and literal, so a mistake that cancels out between writing and reading still shows. The
 * last two compare whole-record writes with companion writes and follow the row numbers.
 */
#include "fixtures/raw_file.h"
#include "platform/sql/companion.h"
#include "platform/sql/sql_error.h"

#include <QDate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The defaulted comparison covers all the fields, so a record read back equals the written one
// only if nothing was lost on the way, down to the milliseconds of the time and the difference
// between a null and an empty note.
struct gauge_info {
    QString id;
    int count = 0;
    double weight = 0;
    bool enabled = false;
    QDateTime measured;
    std::optional<QString> note;
    QByteArray photo;
    bool operator==(const gauge_info&) const = default;
};

} // namespace

// The anonymous namespace is closed before this and opened again after it, because an explicit
// specialisation has to stand in a scope that encloses namespace sql.
template <>
struct sql::Schema<gauge_info> {
    static constexpr auto table = sql::table<gauge_info>(
        "gauge_info", "gauge_info", "GaugeInfoCompanion", sql::column(&gauge_info::id, "id", "id").primaryKey(),
        sql::column(&gauge_info::count, "count", "count"), sql::column(&gauge_info::weight, "weight", "weight"),
        sql::column(&gauge_info::enabled, "enabled", "enabled"),
        sql::column(&gauge_info::measured, "measured", "measured"), sql::column(&gauge_info::note, "note", "note"),
        sql::column(&gauge_info::photo, "photo", "photo"));
};

namespace {

// What the engine holds in a column, as another program reading the file sees it: storage class and SQL literal.
QString stored(sql::Connection& c, const QString& column, const QString& id = QStringLiteral("g1"))
{
    // A placeholder can stand for a value but not for a column name, so the name is put into the
    // text, where arg() fills both %1 marks, and only the id is bound. The row must exist already,
    // as first() is taken without a check.
    const sql::SqlRow row =
        c.query(QStringLiteral("SELECT typeof(%1), quote(%1) FROM gauge_info WHERE id = ?").arg(column), {id}).first();
    return row.value(0).toString() + QLatin1Char(' ') + row.value(1).toString();
}

class StoredTypes : public ::testing::Test {
protected:
    // The table comes from the same schema the writes use, so its column names agree with the
    // record without a second list to keep in step.
    void SetUp() override { (*file)->executeScript(sql::tableInfo<gauge_info>().createSql()); }

    QTemporaryDir dir;
    // Declared after dir because it needs the directory's path, and so destroyed before it: the
    // database goes before its folder is removed.
    std::optional<RawFile> file{std::in_place, dir.filePath(QStringLiteral("t.db"))};
};

} // namespace

TEST_F(StoredTypes, EachBoundValueKeepsItsStorageClassAndItsBytes)
{
    // The first star opens the optional, the second the RawFile, which gives the connection.
    sql::Connection& c = **file;
    // x has no declared type, so SQLite converts nothing and typeof(x) shows the class that was
    // bound. n has INTEGER affinity and serves the opposite check at the end.
    c.executeScript(QStringLiteral("CREATE TABLE v (n INTEGER, x);"));
    struct Case {
        const char* what;
        QVariant value;
        const char* expected; // typeof and quote() of what is stored
    };
    // The order counts. "xy" follows the longer "abcdefgh" and "é" follows plain text through the
    // same INSERT, so anything left over from the binding before would show in the stored value.
    const Case cases[] = {
        {"integer", qint64(-7), "integer -7"},
        {"int", 42, "integer 42"},
        {"boolean", true, "integer 1"},
        {"real", 2.5, "real 2.5"},
        {"text", QStringLiteral("Ä1"), "text 'Ä1'"},
        {"plain text", QStringLiteral("abcdefgh"), "text 'abcdefgh'"},
        {"a shorter text bound after a longer one", QStringLiteral("xy"), "text 'xy'"},
        {"text beyond ASCII after plain text", QStringLiteral("é"), "text 'é'"},
        {"empty text is text, not null", QString(""), "text ''"},
        {"null string is empty text", QString(), "text ''"},
        {"blob", QByteArray("\x00\x01", 2), "blob X'0001'"},
        {"empty blob", QByteArray(""), "blob X''"},
        {"a date as its text", QDate(2024, 3, 9), "text '2024-03-09'"},
        {"invalid is null", QVariant(), "null NULL"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Keeps v at one row, so that first() can only be the value just inserted.
        c.execute(QStringLiteral("DELETE FROM v"));
        c.execute(QStringLiteral("INSERT INTO v (x) VALUES (?)"), {k.value});
        const sql::SqlRow row = c.query(QStringLiteral("SELECT typeof(x), quote(x) FROM v")).first();
        EXPECT_EQ(row.value(0).toString() + QLatin1Char(' ') + row.value(1).toString(), QString::fromUtf8(k.expected));
    }
    // A broken UTF-16 text is stored as its UTF-8 conversion has always given it.
    const QString lone(QChar(0xD800));
    c.execute(QStringLiteral("DELETE FROM v"));
    c.execute(QStringLiteral("INSERT INTO v (x) VALUES (?)"), {lone});
    // Compares bytes, not decoded text, since a surrogate without its partner has no valid UTF-8
    // form. hex() writes capital digits, hence toUpper().
    EXPECT_EQ(c.queryValue(QStringLiteral("SELECT hex(x) FROM v")).toString(),
              QString::fromLatin1(lone.toUtf8().toHex().toUpper()));

    c.execute(QStringLiteral("INSERT INTO v (n) VALUES (?)"), {QStringLiteral("12")});
    // The row of the broken text is still in v with a null n; the condition passes over it to the
    // row just added.
    EXPECT_EQ(c.queryValue(QStringLiteral("SELECT typeof(n) FROM v WHERE n IS NOT NULL")).toString(),
              QStringLiteral("integer"))
        << "a numeric text in an INTEGER column is converted by the column, as before";
}

TEST_F(StoredTypes, RecordsAndCompanionsStoreEveryColumnInItsOwnClass)
{
    sql::Connection& c = **file;
    // The 999 milliseconds are there to be lost: 1'700'000'000'999 ms is stored as 1700000000 s,
    // cut off and not rounded up.
    const gauge_info first{
        QStringLiteral("g1"), 3, 1.0, true, QDateTime::fromMSecsSinceEpoch(1'700'000'000'999), QStringLiteral("ok"),
        QByteArray("\xff", 1)};
    c.insert(first);
    // Zero, the epoch and an empty photo could be mistaken for missing values. The checks on g2
    // expect the time as integer 0 and the photo as an empty blob, while the empty optional
    // becomes NULL.
    c.upsert(sql::Companion<gauge_info>::of(
        gauge_info{QStringLiteral("g2"), 0, 0.0, false, QDateTime::fromSecsSinceEpoch(0), {}, {}}));

    EXPECT_EQ(stored(c, QStringLiteral("id")), QStringLiteral("text 'g1'"));
    EXPECT_EQ(stored(c, QStringLiteral("count")), QStringLiteral("integer 3"));
    EXPECT_EQ(stored(c, QStringLiteral("weight")), QStringLiteral("real 1.0"));
    EXPECT_EQ(stored(c, QStringLiteral("enabled")), QStringLiteral("integer 1"));
    EXPECT_EQ(stored(c, QStringLiteral("measured")), QStringLiteral("integer 1700000000")) << "whole seconds";
    EXPECT_EQ(stored(c, QStringLiteral("note")), QStringLiteral("text 'ok'"));
    EXPECT_EQ(stored(c, QStringLiteral("photo")), QStringLiteral("blob X'FF'"));

    EXPECT_EQ(stored(c, QStringLiteral("measured"), QStringLiteral("g2")), QStringLiteral("integer 0"));
    EXPECT_EQ(stored(c, QStringLiteral("note"), QStringLiteral("g2")), QStringLiteral("null NULL"));
    EXPECT_EQ(stored(c, QStringLiteral("photo"), QStringLiteral("g2")), QStringLiteral("blob X''"));

    // A second write of the same shape reuses the prepared statement with the new values.
    gauge_info changed = first;
    changed.count = 4;
    changed.note = QStringLiteral("ü");
    c.upsert(changed);
    EXPECT_EQ(stored(c, QStringLiteral("count")), QStringLiteral("integer 4"));
    EXPECT_EQ(stored(c, QStringLiteral("note")), QStringLiteral("text 'ü'"));
    EXPECT_EQ(c.selectSingle<gauge_info>(QStringLiteral("id = ?"), {QStringLiteral("g1")}).measured,
              QDateTime::fromSecsSinceEpoch(1'700'000'000));
}

TEST_F(StoredTypes, AWholeWriteStoresWhatItsCompanionStoresAndReadsBackByColumnName)
{
    sql::Connection& c = **file;
    // A file whose columns stand in another order than the record's (as after a column was
    // added to an older file): reads find each column by its name.
    c.executeScript(
        QStringLiteral("DROP TABLE gauge_info; CREATE TABLE gauge_info (note TEXT NULL, photo BLOB, "
                       "measured INTEGER, id TEXT PRIMARY KEY, enabled INTEGER, weight REAL, count INTEGER);"));
    // The times are whole seconds, so a record read back can equal the one written. The first
    // photo ends in a zero byte, which would be lost if the blob were handled as a C string.
    const QList<gauge_info> records{
        {QStringLiteral("a"), 3, 1.0, true, QDateTime::fromSecsSinceEpoch(1'700'000'000), QStringLiteral("ü"),
         QByteArray("\xff\0", 2)},
        {QStringLiteral("b"), -1, 0.25, false, QDateTime::fromSecsSinceEpoch(0), std::nullopt, QByteArray()},
    };
    for (const gauge_info& record : records) {
        // The twin differs in its id alone and takes the companion path, so in the other columns
        // both rows must show the same class and literal.
        gauge_info twin = record;
        twin.id += QStringLiteral("-companion");
        c.upsert(sql::Companion<gauge_info>::of(twin));
        c.upsertWhole(record);
        for (const QString& column : sql::tableInfo<gauge_info>().columnNames) {
            if (column != QLatin1String("id")) {
                EXPECT_EQ(stored(c, column, record.id), stored(c, column, twin.id)) << column.toStdString();
            }
        }
        EXPECT_EQ(c.selectSingle<gauge_info>(QStringLiteral("id = ?"), {record.id}), record);
    }

    // Over a stored row every column is written: what the record leaves empty is cleared.
    gauge_info emptied = records.at(1);
    // The second record under the first one's id: the note stored as 'ü' must turn to NULL and not
    // survive from the older row.
    emptied.id = QStringLiteral("a");
    c.upsertWhole(emptied);
    EXPECT_EQ(stored(c, QStringLiteral("note"), QStringLiteral("a")), QStringLiteral("null NULL"));
    // Two records and two twins make 4 rows, so the write over "a" added none. The condition 1 is
    // true for each row and is there to carry the ORDER BY.
    EXPECT_EQ(c.select<gauge_info>(QStringLiteral("1 ORDER BY id")).size(), 4);
}

TEST_F(StoredTypes, AWholeWriteAtARowNumberPlacesANewRowAndLeavesAStoredOneWhereItIs)
{
    sql::Connection& c = **file;
    // The primary key is a text, so SQLite numbers the rows separately from it and rowid can be
    // checked on its own.
    const auto rowidOf = [&](const char* id) {
        return c.queryValue(QStringLiteral("SELECT rowid FROM gauge_info WHERE id = ?"), {QLatin1String(id)})
            .toLongLong();
    };
    gauge_info record{QStringLiteral("a"), 1, 0.5, true, QDateTime::fromSecsSinceEpoch(0), std::nullopt, {}};
    c.upsertWholeAt(record, 1000);
    EXPECT_EQ(rowidOf("a"), 1000);

    record.count = 2;
    // Row "a" exists by now, so the offered 50 is passed over while count still changes from 1 to
    // 2.
    c.upsertWholeAt(record, 50);
    EXPECT_EQ(rowidOf("a"), 1000) << "a stored row keeps its number";
    EXPECT_EQ(c.selectSingle<gauge_info>(QStringLiteral("id = ?"), {QStringLiteral("a")}), record);

    gauge_info other = record;
    other.id = QStringLiteral("b");
    // "b" is not stored yet and would need a new row at 1000, which "a" holds. The write must fail
    // rather than replace "a", so one row remains.
    EXPECT_THROW(c.upsertWholeAt(other, 1000), sql::SqlError) << "the number is another row's";
    EXPECT_EQ(c.select<gauge_info>().size(), 1);
}
