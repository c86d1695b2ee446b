// The stock figures against the statement that used to compute them wholly in SQL (grouped with
// SUM and MAX, written as JSON and read back), kept here as the reference: for rows a foreign
// writer could store, the figures must stay what that statement gave, failures included.
#include "app/database/models/inventory_db.h"
#include "app/database/schema/tables.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/in_march.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

namespace {

// The former statement, word for word but for its filter (%1), the stage count written out and
// the order of a batch's rows of one moment, which now stand by their place alone.
const char* const groupedStatement =
    "WITH cutoffs AS (SELECT CAST(key AS INTEGER) AS day_key, value AS cutoff FROM json_each(?)), "
    "batch AS MATERIALIZED ("
    " SELECT ii.id, ii.product_id, pi.base_unit, pi.pkg_multiplier"
    " FROM inventory_info AS ii INNER JOIN product_info AS pi ON pi.id = ii.product_id"
    " WHERE ii.action < 3 %1), "
    "latest AS ("
    " SELECT c.day_key, b.product_id, b.base_unit, b.pkg_multiplier, s.states_map, s.unit_value, s.unit, s.used"
    " FROM cutoffs AS c CROSS JOIN batch AS b CROSS JOIN inventory_status_info AS s"
    " WHERE s.rowid = (SELECT r.rowid FROM inventory_status_info AS r"
    " WHERE r.inventory_id = b.id AND (c.cutoff IS NULL OR r.date <= c.cutoff)"
    " ORDER BY r.date DESC, r.rowid DESC LIMIT 1)), "
    "pieces AS ("
    " SELECT l.day_key, l.product_id, l.base_unit, l.pkg_multiplier, je.value AS stage,"
    " CAST(json_extract(l.unit_value, '$[' || je.key || ']') AS FLOAT) AS stage_value, l.unit, l.used"
    " FROM latest AS l, json_each(CASE WHEN (CASE WHEN json_valid(l.states_map) AND json_valid(l.unit_value) THEN"
    " json_type(l.states_map) = 'array' AND json_type(l.unit_value) = 'array'"
    " AND NOT EXISTS (SELECT 1 FROM json_each(l.states_map) AS stage"
    " WHERE stage.type <> 'integer' OR stage.value < 0 OR stage.value >= 20) ELSE 0 END)"
    " THEN l.states_map ELSE '[]' END) AS je), "
    "aggregated AS ("
    " SELECT day_key, product_id, stage, SUM(stage_value) AS total_value, MAX(unit) AS unit,"
    " MAX(used) AS used, MAX(base_unit) AS base_unit, MAX(pkg_multiplier) AS pkg_multiplier"
    " FROM pieces GROUP BY day_key, product_id, stage) "
    "SELECT day_key, product_id, json_group_object(stage, json_object('count', total_value, 'used', used,"
    " 'unit', unit, 'base_unit', base_unit, 'pkg_multiplier', pkg_multiplier)) AS result "
    "FROM aggregated GROUP BY day_key, product_id";

struct GroupedRow {
    int day;
    QString productId;
    QString json;
};

// The former statement's rows; none when it failed, as the former queries took a failure.
std::optional<QList<GroupedRow>> groupedRows(EncryptedStore& store, const QString& filter, const QVariantList& binds,
                                             const QList<qint64>& cutoffs)
{
    QStringList elements;
    for (qint64 cutoff : cutoffs)
        elements << QString::number(cutoff);
    const QString cutoffArray = "[" + elements.join(",") + "]";
    return store.run([&](sql::Connection& c) -> std::optional<QList<GroupedRow>> {
        try {
            QList<GroupedRow> rows;
            for (const sql::SqlRow& row :
                 c.query(QString::fromLatin1(groupedStatement).arg(filter), QVariantList{cutoffArray} + binds))
                rows.append({row.value(u"day_key").toInt(), row.value(u"product_id").toString(),
                             row.value(u"result").toString()});
            return rows;
        } catch (const sql::SqlError&) {
            return std::nullopt;
        }
    });
}

// What a query answered: its figures, or none when it failed with std::invalid_argument (a
// figure that does not decode).
template <class T, class F>
std::optional<T> answer(F query)
{
    try {
        return query();
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

QMap<QString, ProductStagesStats> referenceByType(EncryptedStore& store, ProductType type, const QDateTime& cutoff)
{
    QMap<QString, ProductStagesStats> result;
    const auto rows = groupedRows(store, " AND pi.type = ? ", {enumIndex(type)}, {sql::storedSeconds(cutoff)});
    for (const GroupedRow& row : rows.value_or(QList<GroupedRow>{}))
        result.insert(row.productId, ProductStagesStats::fromJsonText(row.json));
    return result;
}

ProductStagesStats referenceOfProduct(EncryptedStore& store, const QString& productId, const QDateTime& cutoff)
{
    const auto rows = groupedRows(store, " AND ii.product_id = ? ", {productId}, {sql::storedSeconds(cutoff)});
    return rows && !rows->isEmpty() ? ProductStagesStats::fromJsonText(rows->first().json) : ProductStagesStats{};
}

// The day series as it was asked: every day at once, and day by day when that failed.
QMap<QDateTime, ProductStagesStats> referenceSeries(EncryptedStore& store, const QList<QDateTime>& days,
                                                    const QString& productId)
{
    QList<qint64> cutoffs;
    for (const QDateTime& day : days)
        cutoffs << sql::storedSeconds(QDateTime(day.date(), QTime(23, 59, 59)));
    const QString filter = " AND ii.product_id = ? ";
    QMap<QDateTime, ProductStagesStats> result;
    if (const auto rows = groupedRows(store, filter, {productId}, cutoffs)) {
        for (const GroupedRow& row : *rows)
            result.insert(days.at(row.day), ProductStagesStats::fromJsonText(row.json));
        return result;
    }
    for (int i = 0; i < days.size(); ++i) {
        const auto rows = groupedRows(store, filter, {productId}, {cutoffs.at(i)});
        if (rows && !rows->isEmpty())
            result.insert(days.at(i), ProductStagesStats::fromJsonText(rows->first().json));
    }
    return result;
}

// The former figures went through JSON text of 15 significant digits: a sum agrees to those
// digits (compensated summation in another order may differ below them), and exactly when the
// former figure is a whole number those digits hold.
QString differences(const ProductStagesStats& expected, const ProductStagesStats& actual)
{
    if (expected.stats.keys() != actual.stats.keys())
        return QStringLiteral("stages differ: %1 stages against %2")
            .arg(expected.stats.size())
            .arg(actual.stats.size());
    const auto sameFigure = [](double e, double a) {
        return e == std::trunc(e) && std::fabs(e) < 1e15 ? e == a
                                                         : QString::number(e, 'g', 15) == QString::number(a, 'g', 15);
    };
    QStringList wrong;
    for (auto it = expected.stats.begin(); it != expected.stats.end(); ++it) {
        const ProductStats& e = it.value();
        const ProductStats& a = actual.stats.value(it.key());
        if (!sameFigure(e.count, a.count) || !sameFigure(e.used, a.used) || e.unit != a.unit || e.baseUnit != a.baseUnit
            || e.pkgMultiplier != a.pkgMultiplier)
            wrong << QStringLiteral("stage %1: count %2/%3 used %4/%5 unit %6/%7 base %8/%9 pkg %10/%11")
                         .arg(enumIndex(it.key()))
                         .arg(e.count, 0, 'g', 17)
                         .arg(a.count, 0, 'g', 17)
                         .arg(e.used, 0, 'g', 17)
                         .arg(a.used, 0, 'g', 17)
                         .arg(e.unit)
                         .arg(a.unit)
                         .arg(e.baseUnit)
                         .arg(a.baseUnit)
                         .arg(e.pkgMultiplier)
                         .arg(a.pkgMultiplier);
    }
    return wrong.join("; ");
}

template <class Key>
void expectSame(const std::optional<QMap<Key, ProductStagesStats>>& expected,
                const std::optional<QMap<Key, ProductStagesStats>>& actual, const std::string& what)
{
    ASSERT_EQ(expected.has_value(), actual.has_value()) << what << (expected ? ": now fails" : ": no longer fails");
    if (!expected)
        return;
    EXPECT_EQ(expected->keys(), actual->keys()) << what;
    for (auto it = expected->begin(); it != expected->end(); ++it)
        EXPECT_EQ(differences(it.value(), actual->value(it.key())).toStdString(), "")
            << what << " " << QVariant::fromValue(it.key()).toString().toStdString();
}

// One status row as a foreign writer may store it: each value bound as it is, so a column keeps
// text, a real or a blob where our own rows hold other types.
void storeRow(sql::Connection& c, const QString& id, const QString& batch, const QVariant& states,
              const QVariant& measures, const QVariant& unit, const QVariant& used, const QDateTime& date)
{
    c.execute("INSERT INTO inventory_status_info (id, states_map, unit, unit_value, used, note, date, action,"
              " inventory_id, parent_status_id) VALUES (?, ?, ?, ?, ?, '', ?, 0, ?, ?)",
              {id, states, unit, measures, used, sql::storedSeconds(date), batch, id});
}

void storeProduct(sql::Connection& c, const QString& id, ProductType type, const QVariant& baseUnit,
                  const QVariant& pkgMultiplier)
{
    c.execute(
        "INSERT INTO product_info (id, name, code, enabled, type, pkg_multiplier, base_unit, action, product_date)"
        " VALUES (?, ?, ?, 1, ?, ?, ?, 0, ?)",
        {id, id, id.toUpper(), enumIndex(type), pkgMultiplier, baseUnit, sql::storedSeconds(inMarch(1, 9))});
}

void storeBatch(sql::Connection& c, const QString& id, const QString& productId)
{
    c.insert(inventory_doc_info{"doc-" + id, inMarch(1, 10), 0, "DC-" + id, std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt, 0, std::nullopt});
    c.insert(inventory_info{id, "B-" + id, 0, productId, "doc-" + id});
}

// Every query of the figures against the reference, at cut-offs before, on and after the rows
// of the 2nd, with and without a limit, and the day series over the four days around them.
void expectEveryQueryAsBefore(EncryptedStore& store, const QStringList& products, const std::string& what)
{
    auto& inventory = InventoryDB::instance();
    for (const QDateTime& cutoff : {inMarch(1, 23), inMarch(2, 10), inMarch(3, 0)}) {
        const std::string when = what + " at " + cutoff.toString(Qt::ISODate).toStdString();
        for (ProductType type : {ProductType::sales, ProductType::purchase})
            expectSame(answer<QMap<QString, ProductStagesStats>>([&] { return referenceByType(store, type, cutoff); }),
                       answer<QMap<QString, ProductStagesStats>>(
                           [&] { return await(inventory.getProductsStats(cutoff, type)); }),
                       when + " by type");
        for (const QString& p : products) {
            const auto one = [](const ProductStagesStats& stats) { return QMap<int, ProductStagesStats>{{0, stats}}; };
            expectSame(answer<QMap<int, ProductStagesStats>>([&] { return one(referenceOfProduct(store, p, cutoff)); }),
                       answer<QMap<int, ProductStagesStats>>(
                           [&] { return one(await(inventory.getProductStats(p, std::nullopt, cutoff))); }),
                       when + " " + p.toStdString());
        }
    }
    const QList<QDateTime> days{inMarch(1, 8), inMarch(2, 8), inMarch(3, 8), inMarch(4, 8)};
    for (const QString& p : products)
        expectSame(answer<QMap<QDateTime, ProductStagesStats>>([&] { return referenceSeries(store, days, p); }),
                   answer<QMap<QDateTime, ProductStagesStats>>(
                       [&] { return await(inventory.getProductStatsByDate(inMarch(1, 8), inMarch(4, 9), p)); }),
                   what + " series of " + p.toStdString());
}

QByteArray blob(const char* bytes)
{
    return QByteArray(bytes);
}

const double infinity = std::numeric_limits<double>::infinity();

} // namespace

// One odd row, the newest of batch B of the frame from the 2nd: beside it batch A of the frame
// holds a plain row at the same stages, and the tube's batch another.
TEST(StockFiguresAsBefore, OddRowsGiveWhatTheGroupingStatementGave)
{
    struct Case {
        const char* what;
        QVariant states;
        QVariant measures;
        QVariant unit = 1;
        QVariant used = 0.5;
        QVariant baseUnit = 4;
        QVariant pkgMultiplier = 2;
    };
    const Case cases[] = {
        {"plain", "[4,11,4]", "[1.5,2.25,3.0]"},
        {"spaced, negative zero stage", " [ 4 ,\t-0 ,\n4 ] ", " [1 , 2 ,\r 3] "},
        // Stages the statement cannot read: the whole row counts nothing.
        {"stages not JSON", "not json", "[1.0]"},
        {"stages no array", R"({"a":4})", "[1.0]"},
        {"stages a number", "4", "[1.0]"},
        {"stages as text", R"([4,"4"])", "[1.0,1.0]"},
        {"stage written as a real", "[4,4.0]", "[1.0,1.0]"},
        {"stage with an exponent", "[4,4e0]", "[1.0,1.0]"},
        {"stage true", "[4,true]", "[1.0,1.0]"},
        {"stage null", "[4,null]", "[1.0,1.0]"},
        {"stage nested", "[4,[4]]", "[1.0,1.0]"},
        {"negative stage", "[-1,4]", "[1.0,1.0]"},
        {"stage out of range", "[4,20]", "[1.0,1.0]"},
        {"stage beyond 64 bits", "[4,99999999999999999999]", "[1.0,1.0]"},
        {"stage below 64 bits", "[4,-99999999999999999999]", "[1.0,1.0]"},
        {"trailing comma", "[4,4,]", "[1.0,1.0]"},
        {"hexadecimal stage", "[4,0x4]", "[1.0,1.0]"},
        {"no pieces", "[]", "[]"},
        {"empty text", "", "[1.0]"},
        {"stages a blob", blob("[4]"), "[1.0]"},
        {"measures not JSON", "[4]", "not json"},
        {"measures no array", "[4]", R"({"0":1.0})"},
        {"measures a blob", "[4]", blob("[1.0]")},
        // Measures the statement reads otherwise than as numbers.
        {"fewer measures", "[4,11,11]", "[1.0]"},
        {"no measure at a stage", "[4,6]", "[2.5]"},
        {"measures as text", "[4,4,4,4,4,4,4]", R"(["12","12abc","abc"," 12","1e3x","-.5","0x10"])"},
        {"true, false, null", "[4,6,10,10]", "[true,false,null,2]"},
        {"nested", "[4,6,6]", R"([[1,2],{"a":1},1.5])"},
        {"a measure's escapes", "[4]", R"(["\u0031\u0032"])"},
        {"negative zero", "[4,6,6]", "[-0.0,-0,-0.0]"},
        {"largest", "[4,6]", "[1.7976931348623157e308,-1.7976931348623157e308]"},
        {"sum beyond the range", "[4,4]", "[1.7976931348623157e308,1.7976931348623157e308]"},
        {"beyond the range", "[4]", "[1e400]"},
        {"infinities cancel", "[4,4]", "[1e400,-1e400]"},
        {"subnormal", "[4,4,6]", "[5e-324,1e-320,2.2250738585072014e-308]"},
        {"below the range", "[4]", "[1e-400]"},
        {"a subnormal sum alone", "[10]", "[5e-324]"},
        {"the smallest normal sum alone", "[10,10]", "[2.2250738585072014e-308,0]"},
        {"a sum whose digits round beyond the range", "[10]", "[1.7976931348623155e308]"},
        {"a sum just within the range", "[10]", "[1.797693134862314e308]"},
        {"many digits", "[4,4]", "[0.1000000000000000055511151231257827,123456789012345678901234567890]"},
        {"integer beyond a double", "[4,4]", "[9007199254740993,12345678901234567890]"},
        {"thirds", "[4,4,4,4,4,4]", "[0.1,0.2,0.3,0.1,0.2,0.3333333333333333]"},
        {"JSON5 measure", "[4]", "[+1]"},
        // The row's other columns and the product's, of other types than ours.
        {"unit as text", "[4]", "[1.0]", "abc"},
        {"unit as numeric text", "[4]", "[1.0]", "12"},
        {"unit a real", "[4]", "[1.0]", 2.5},
        {"unit just below a whole number", "[4]", "[1.0]", 1.9999999999999998},
        {"unit beyond int", "[4]", "[1.0]", qint64(3'000'000'000)},
        {"unit a blob", "[4]", "[1.0]", blob("abc")},
        {"unit a blob of JSON", "[4]", "[1.0]",
         QByteArray("\x13"
                    "3",
                    2)},
        {"used as text", "[4]", "[1.0]", 1, "abc"},
        {"used as numeric text", "[4]", "[1.0]", 1, " 7.5"},
        {"used infinite", "[4]", "[1.0]", 1, infinity},
        {"used largest", "[4]", "[1.0]", 1, 1.7976931348623157e308},
        {"used a blob", "[4]", "[1.0]", 1, blob("x")},
        {"base unit as text", "[4]", "[1.0]", 1, 0.5, "kg"},
        {"base unit a real", "[4]", "[1.0]", 1, 0.5, 4.75},
        {"package a blob", "[4]", "[1.0]", 1, 0.5, 4, blob("2")},
    };
    for (const Case& k : cases) {
        EncryptedStore store;
        store.run([&](sql::Connection& c) {
            storeProduct(c, "frame", ProductType::sales, k.baseUnit, k.pkgMultiplier);
            storeProduct(c, "tube", ProductType::sales, 2, 1);
            storeProduct(c, "steel", ProductType::purchase, 4, 1);
            storeBatch(c, "A", "frame");
            storeRow(c, "a0", "A", "[4,6,11]", "[1.0,0.25,2.0]", 0, 2.0, inMarch(1, 10));
            storeBatch(c, "B", "frame");
            storeRow(c, "b0", "B", "[3,3]", "[1.0,1.0]", 0, 0.0, inMarch(1, 11));
            storeRow(c, "b1", "B", k.states, k.measures, k.unit, k.used, inMarch(2, 10));
            storeBatch(c, "T", "tube");
            storeRow(c, "t0", "T", "[4]", "[2.0]", 0, 0.0, inMarch(1, 10));
            storeBatch(c, "S", "steel");
            storeRow(c, "s0", "S", "[15]", "[7.5]", 0, 0.0, inMarch(1, 10));
        });
        expectEveryQueryAsBefore(store, {"frame", "tube", "steel"}, k.what);
    }
}

// Several batches of one product meet at each stage: their sums add up and MAX takes the largest
// `unit` and `used` across the batches, of whatever types they hold (NULL < numbers < text).
TEST(StockFiguresAsBefore, BatchesOfOneProductMeetAsTheyDidInSql)
{
    struct Case {
        const char* what;
        QVariant unitA, usedA, unitB, usedB;
    };
    const Case cases[] = {
        {"integers and reals", 3, 1.5, 2, 2.0},
        {"a real unit above an integer", 2, 0.0, 2.5, 0.0},
        {"an integer unit above a real", 3, 0.0, 2.5, 0.0},
        {"text above numbers", 3, 0.0, "a", 0.0},
        {"used text above numbers", 3, 9.0, 1, "a"},
        {"a blob above text", "a", 0.0, blob("b"), 0.0},
    };
    for (const Case& k : cases) {
        EncryptedStore store;
        store.run([&](sql::Connection& c) {
            storeProduct(c, "frame", ProductType::sales, 4, 2);
            for (const char* batch : {"A", "B", "C"})
                storeBatch(c, batch, "frame");
            storeRow(c, "a0", "A", "[4,4,6]", "[0.1,0.2,0.3]", k.unitA, k.usedA, inMarch(1, 10));
            storeRow(c, "b0", "B", "[6,4]", R"([0.7,"1.25"])", k.unitB, k.usedB, inMarch(2, 10));
            // Of two rows of C at one moment, the one at the later place (stored later) is the
            // later in its history, though it holds the smaller `used`.
            storeRow(c, "c1", "C", "[4]", "[100.0]", 0, 3.0, inMarch(2, 12));
            storeRow(c, "c0", "C", "[4]", "[1000.0]", 0, 1.0, inMarch(2, 12));
        });
        expectEveryQueryAsBefore(store, {"frame"}, k.what);
    }
}

// Rows of random arrays built from the pieces a foreign writer might put in them, over several
// products and batches: whatever the mix, the figures are the statement's.
TEST(StockFiguresAsBefore, RandomPieceArraysGiveWhatTheGroupingStatementGave)
{
    const QStringList stages{"0",  "3",  "4",   "4",   "6",     "10",   "11",   "19", "-0",
                             "20", "-1", "4.0", "1e0", "\"4\"", "true", "null", "[4]"};
    const QStringList measures{"1.5",
                               "2",
                               "0.75",
                               "0.1",
                               "2.5e2",
                               "-0.0",
                               "1e-3",
                               "\"12\"",
                               "\"12abc\"",
                               "\"abc\"",
                               "true",
                               "false",
                               "null",
                               "[1]",
                               "{\"a\":1}",
                               "123456789.123456789",
                               "5e-324",
                               "1e-400",
                               "0.3333333333333333",
                               "7"};
    std::mt19937 random(20240316);
    const auto pick = [&](const QStringList& from) { return from.at(int(random() % from.size())); };
    const auto array = [&](const QStringList& from, int size) {
        QStringList elements;
        for (int i = 0; i < size; ++i)
            elements << pick(from);
        // Mostly well formed, now and then broken.
        const int shape = int(random() % 20);
        const QString joined = elements.join(shape == 0 ? ", " : shape == 1 ? "\n," : ",");
        return shape == 2 ? "[" + joined : shape == 3 ? "[" + joined + ",]" : "[" + joined + "]";
    };
    for (int round = 0; round < 4; ++round) {
        EncryptedStore store;
        QStringList products;
        store.run([&](sql::Connection& c) {
            for (int p = 0; p < 4; ++p) {
                const QString product = QStringLiteral("p%1").arg(p);
                products << product;
                storeProduct(c, product, p < 3 ? ProductType::sales : ProductType::purchase, p, 1 + p);
                for (int b = 0; b < 5; ++b) {
                    const QString batch = QStringLiteral("%1b%2").arg(product).arg(b);
                    storeBatch(c, batch, product);
                    for (int r = 0; r < 4; ++r) {
                        const int pieces = int(random() % 6);
                        const bool plain = random() % 3 != 0;
                        const QString states =
                            plain ? array({"3", "4", "6", "10", "11"}, pieces) : array(stages, pieces);
                        const int measureCount = plain ? pieces : int(random() % 7);
                        const QString values = plain ? array({"1.5", "0.25", "2", "0.1", "0.2"}, measureCount)
                                                     : array(measures, measureCount);
                        storeRow(c, QStringLiteral("%1r%2").arg(batch).arg(r), batch, states, values, int(random() % 3),
                                 0.5 * double(random() % 4), inMarch(1 + r, 10 + int(random() % 2)));
                    }
                }
            }
        });
        expectEveryQueryAsBefore(store, products, "round " + std::to_string(round));
    }
}
