// The SQL layer against the engine's own C API on the same work: a pull's write of status rows
// (the pending check and the upsert of each row, in one transaction) and the read of every row
// back into records, in a keyed (encrypted) file and in a plain one. The engine side runs the
// very statements the layer ran (recorded from it), prepared once, with the same rows and the
// same conversions to and from the records. Prints the times and the layer / engine ratios.
//
// Size: status_rows_bench [rows] or TARN_BENCH_ROWS; by default 100,000. Each side runs three
// times; the best run counts. The goal: the layer at most 1.10 times the engine in each ratio.
#include "app/database/models/table_access.h"
#include "app/database/schema/tables.h"
#include "platform/core/blocking_wait.h"
#include "platform/core/local_zone.h"
#include "platform/sql/database.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

namespace {

using Row = inventory_status_info;
constexpr const char* benchKey = "Bench1Key234";
// Only printed beside the ratios; it does not change the exit code.
constexpr double goal = 1.10; // the most the layer may take, as a multiple of the engine's time

// Both sides create their files through these options, which gives them the same schema. The key
// is set only for a keyed file, so leaving it out is what makes the plain one.
sql::OpenOptions options(const QString& path, bool keyed)
{
    sql::OpenOptions o;
    // The path is captured by value because the options keep this function after the call has
    // returned.
    o.path = [path] { return path; };
    if (keyed)
        o.key = [] { return QString::fromLatin1(benchKey); };
    o.schemaVersion = schema::schemaVersion;
    o.onCreate = &schema::onCreate;
    o.onUpgrade = &schema::onUpgrade;
    o.beforeOpen = &schema::beforeOpen;
    return o;
}

// Builds the same rows on each call. Row 1234 gets id s00000000001234 and inventory id inv234,
// since the rows are spread over 500 inventory ids.
QList<Row> makeRows(int count)
{
    // The dates are whole seconds because the column holds seconds; a millisecond part would be
    // lost on the way, and the comparison after the read would fail.
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    QList<Row> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("s%1").arg(i, 14, 10, QLatin1Char('0'));
        rows << Row{id,
                    QStringLiteral("[15,15,15]"),
                    1,
                    QStringLiteral("[1.0,2.5,3.25]"),
                    0.0,
                    QStringLiteral("Created"),
                    date.addSecs(i),
                    0,
                    QStringLiteral("inv%1").arg(i % 500),
                    id};
    }
    return rows;
}

struct Times {
    // Starts far above any real time, so the first run measured replaces it.
    double writeMs = 1e300;
    double readMs = 1e300;
    // Keeps the smallest write and the smallest read separately, so the total may join two runs:
    // (100, 40) and (90, 50) leave 90 and 40, a total of 130.
    void keepBest(double write, double read)
    {
        writeMs = std::min(writeMs, write);
        readMs = std::min(readMs, read);
    }
    double totalMs() const { return writeMs + readMs; }
};

// The statements the layer hands the engine, in the order of their first use.
QStringList recordedStatements;

// The trace callback SQLite calls as a statement begins to run. sqlite3_sql gives the text with
// its placeholders and not the bound values, so it can be prepared again for other rows. A text
// already in the list is not added twice.
int recordStatement(unsigned, void*, void* statement, void*)
{
    const QString text = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
    if (!recordedStatements.contains(text))
        recordedStatements << text;
    return 0;
}

Times layerRun(const QString& path, bool keyed, const QList<Row>& rows)
{
    sql::Database db(options(path, keyed));
    blockingWait(db.run([](sql::Connection&) {})); // opened and created outside the timing
    QElapsedTimer timer;
    timer.start();
    // The time covers the transaction up to its commit, as the engine side does with its own BEGIN
    // and COMMIT.
    blockingWait(db.transaction([&](sql::Connection& c) { TableAccess<Row>::storeFromServer(c, rows); }));
    const double write = timer.nsecsElapsed() / 1e6;
    timer.restart();
    const QList<Row> back = blockingWait(db.run([](sql::Connection& c) { return c.select<Row>(); }));
    const double read = timer.nsecsElapsed() / 1e6;
    // Compares the count and the first row only, after the clock has been read, to show that the
    // run did the work it was timed for.
    if (back.size() != rows.size() || back.first() != rows.first())
        throw std::runtime_error("The layer read back other rows");
    return {write, read};
}

// The layer's statements for one row written and the table read, recorded from a scratch file.
void recordLayerStatements(const QString& path, const QList<Row>& rows)
{
    // A plain file is enough, since the recorded texts serve the keyed and the plain runs alike.
    sql::Database db(options(path, false));
    blockingWait(db.run([&](sql::Connection& c) {
        // Tracing begins on a connection that is already open and stops before the function ends,
        // so the list holds what the store and the read ran and not the creation of the schema.
        sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, &recordStatement, nullptr);
        TableAccess<Row>::storeFromServer(c, rows.mid(0, 1));
        c.select<Row>();
        sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr);
    }));
}

// Finds the first recorded text with this beginning, in the order of first use, and throws if
// there is none, for instance when the layer words its SQL differently. The reference points into
// recordedStatements, so the list must not change while it is held.
const QString& statementStarting(const char* start)
{
    for (const QString& text : recordedStatements)
        if (text.startsWith(QLatin1String(start)))
            return text;
    throw std::runtime_error(std::string("The layer ran no statement starting ") + start);
}

void check(int rc, sqlite3* db)
{
    // A step reports success as a row or as done rather than as OK, so all three count as success.
    // The message belongs to the latest failed call on the connection, so it has to be read before
    // another one.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

sqlite3_stmt* prepared(sqlite3* db, const QString& text)
{
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = text.toUtf8();
    // The persistent flag tells SQLite that the statement will be kept and used many times. The
    // caller owns the result and must finalize it.
    check(sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr),
          db);
    return statement;
}

void bindText(sqlite3_stmt* statement, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // The UTF-8 bytes die when this function returns, so SQLITE_TRANSIENT has SQLite make its own
    // copy before then.
    sqlite3_bind_text64(statement, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

QString columnText(sqlite3_stmt* statement, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                             sqlite3_column_bytes(statement, i));
}

Times engineRun(const QString& path, bool keyed, const QList<Row>& rows)
{
    {
        // The layer creates the file with its schema, and the block closes it again before the
        // engine opens the same path.
        sql::Database created(options(path, keyed));
        blockingWait(created.run([](sql::Connection&) {}));
    }
    sqlite3* db = nullptr;
    // Without the create flag, a missing file is an error instead of a new empty database.
    check(
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr),
        db);
    // The key has to be given before anything reads the file, since even the first page is
    // encrypted.
    if (keyed)
        check(
            sqlite3_exec(db, (QByteArray("PRAGMA key = \"") + benchKey + "\";").constData(), nullptr, nullptr, nullptr),
            db);
    // The page cache the store sets at every open.
    const QByteArray cache = "PRAGMA cache_size = -" + QByteArray::number(schema::pageCacheKiB) + ";";
    // A negative cache_size is a size in KiB, where a positive one would be a number of pages.
    check(sqlite3_exec(db, cache.constData(), nullptr, nullptr, nullptr), db);
    // Reading the schema table makes the engine open the file in earnest, so a wrong key fails
    // here and the first-access work stays out of the timing.
    check(sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr), db);

    QElapsedTimer timer;
    timer.start();
    // Preparing the statements is part of the measured time, but it happens once for all the rows.
    sqlite3_stmt* pending = prepared(db, statementStarting("SELECT \"action\" > 0"));
    sqlite3_stmt* upsert = prepared(db, statementStarting("INSERT INTO"));
    check(sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr), db);
    for (const Row& row : rows) {
        bindText(pending, 1, row.id);
        // A stored row whose action is above 0 is left as it is and skipped. With no stored row
        // the step gives no SQLITE_ROW, so the row is written; in a fresh file that is the usual
        // case.
        const bool waiting = sqlite3_step(pending) == SQLITE_ROW && sqlite3_column_int64(pending, 0) != 0;
        // The reset comes after the column is read, because it ends access to the result, and
        // before the skip, so both ways leave the statement ready. Binding to a statement still in
        // mid-step would be refused.
        sqlite3_reset(pending);
        sqlite3_clear_bindings(pending);
        if (waiting)
            continue;
        // Parameters count from 1 and follow the column order of the recorded INSERT, so a change
        // in the table's columns has to be followed here.
        bindText(upsert, 1, row.id);
        bindText(upsert, 2, row.statesMap);
        sqlite3_bind_int64(upsert, 3, row.unit);
        bindText(upsert, 4, row.unitValue);
        sqlite3_bind_double(upsert, 5, row.used);
        bindText(upsert, 6, row.note);
        // Stored as whole seconds: 1,700,000,007,000 ms becomes 1,700,000,007.
        sqlite3_bind_int64(upsert, 7, row.date.toMSecsSinceEpoch() / 1000);
        sqlite3_bind_int64(upsert, 8, row.action);
        bindText(upsert, 9, row.inventoryId);
        bindText(upsert, 10, row.parentStatusId);
        bindText(upsert, 11, row.madeChange);
        check(sqlite3_step(upsert), db);
        sqlite3_reset(upsert);
        sqlite3_clear_bindings(upsert);
    }
    // The commit falls inside the write time, since that is where the transaction is made final in
    // the file.
    check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db);
    const double write = timer.nsecsElapsed() / 1e6;

    timer.restart();
    sqlite3_stmt* select = prepared(db, statementStarting("SELECT * FROM"));
    QList<Row> back;
    while (sqlite3_step(select) == SQLITE_ROW) {
        // Result columns count from 0, one less than the parameters above. SELECT * gives them in
        // table order, which must match the field order of the record.
        back << Row{columnText(select, 0),
                    columnText(select, 1),
                    int(sqlite3_column_int64(select, 2)),
                    columnText(select, 3),
                    sqlite3_column_double(select, 4),
                    columnText(select, 5),
                    QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(select, 6)),
                    int(sqlite3_column_int64(select, 7)),
                    columnText(select, 8),
                    columnText(select, 9),
                    columnText(select, 10)};
    }
    sqlite3_reset(select);
    const double read = timer.nsecsElapsed() / 1e6;
    if (back.size() != rows.size() || back.first() != rows.first())
        throw std::runtime_error("The engine read back other rows");
    // The statements are finalized before the close; sqlite3_close_v2 would otherwise put off the
    // real closing until the last of them was gone.
    sqlite3_finalize(pending);
    sqlite3_finalize(upsert);
    sqlite3_finalize(select);
    sqlite3_close_v2(db);
    return {write, read};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    LocalZone::readOnce(); // as the application starts
    int count =
        qEnvironmentVariableIsSet("TARN_BENCH_ROWS") ? qEnvironmentVariableIntValue("TARN_BENCH_ROWS") : 100'000;
    // The argument wins over the variable: with TARN_BENCH_ROWS=5000 and an argument of 20000, the
    // run takes 20,000 rows.
    if (argc > 1)
        count = std::atoi(argv[1]);
    const QList<Row> rows = makeRows(count);
    QTemporaryDir dir;
    // Must come before the first engineRun, which looks up its statements in the recorded list.
    recordLayerStatements(dir.filePath(QStringLiteral("statements.db")), rows);

    std::printf(
        "%d status rows written as a pull writes them (pending check and upsert, one transaction) and read back\n",
        count);
    for (const bool keyed : {true, false}) {
        Times layer, engine;
        // Layer and engine take turns within each run, so a slow spell of the machine tends to
        // touch both. The run number in the file name gives each side a fresh, empty file.
        for (int run = 0; run < 3; ++run) {
            const QString name =
                QStringLiteral("%1-%2").arg(keyed ? QStringLiteral("keyed") : QStringLiteral("plain")).arg(run);
            const Times l = layerRun(dir.filePath(name + QStringLiteral("-layer.db")), keyed, rows);
            layer.keepBest(l.writeMs, l.readMs);
            const Times e = engineRun(dir.filePath(name + QStringLiteral("-engine.db")), keyed, rows);
            engine.keepBest(e.writeMs, e.readMs);
        }
        std::printf(
            "%s: SQL layer write %7.1f ms, read %7.1f ms | engine write %7.1f ms, read %7.1f ms | layer / engine: "
            "write %.2f, read %.2f, both %.2f (goal: at most %.2f each)\n",
            keyed ? "keyed" : "plain", layer.writeMs, layer.readMs, engine.writeMs, engine.readMs,
            layer.writeMs / engine.writeMs, layer.readMs / engine.readMs, layer.totalMs() / engine.totalMs(), goal);
    }
    return 0;
}
