/*
 * Folds status rows into stock figures per day, product and stage, matching what SQLite's own SUM
 * and MAX would give. add() takes the rows one at a time: plainly written piece arrays are parsed
 * here, odd ones are left for the engine to read by rowid, and unreadable ones are dropped. When
 * rows repeat, they are parsed once, linked to their products and summed later. finish() has to
 * come after the last add(); it completes the sums, reads the odd rows and builds the result.
 */
#include "stock_fold.h"

#include "app/domain/inventory_records/piece_arrays.h"
#include "app/domain/log_categories.h"
#include "platform/sql/connection.h"
#include "platform/sql/result_row.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

QString readablePieces(const QString& alias)
{
    // The CASE makes sure json_type and json_each see valid JSON, since they raise an error on
    // malformed text. A NULL column makes json_valid NULL and so takes the ELSE branch. An empty
    // stage array passes, but yields no pieces.
    return QStringLiteral("(CASE WHEN json_valid(%1.states_map) AND json_valid(%1.unit_value) THEN"
                          " json_type(%1.states_map) = 'array' AND json_type(%1.unit_value) = 'array'"
                          " AND NOT EXISTS (SELECT 1 FROM json_each(%1.states_map) AS stage"
                          " WHERE stage.type <> 'integer' OR stage.value < 0 OR stage.value >= %2)"
                          " ELSE 0 END)")
        .arg(alias)
        .arg(enumCount<Stages>());
}

// Copies text and blob bytes into `store` and keeps a pointer to them, because the cell's bytes
// belong to the current row. The store is a deque since appending to one leaves the addresses of
// its earlier elements unchanged; it has to outlive the values made from it.
EngineValue EngineValue::of(const sql::Cell& value, std::deque<QByteArray>& store)
{
    switch (value.type()) {
    case sql::Cell::Type::integer:
        return {integer, value.integer(), 0.0, nullptr};
    case sql::Cell::Type::real:
        return {real, 0, value.real(), nullptr};
    case sql::Cell::Type::text:
        return {text, 0, 0.0, &store.emplace_back(value.textBytes().toByteArray())};
    case sql::Cell::Type::blob:
        return {blob, 0, 0.0, &store.emplace_back(value.blob())};
    default:
        return {};
    }
}

bool EngineValue::operator>(const EngineValue& other) const
{
    // Integers and reals share one rank, so they go on to be compared by value; other kinds differ
    // by their place in the enum, whatever their contents.
    const auto rank = [](Kind k) { return k == real ? int(integer) : int(k); };
    if (rank(kind) != rank(other.kind))
        return rank(kind) > rank(other.kind);
    switch (kind) {
    case null:
        return false;
    case integer:
    case real: {
        if (kind == other.kind)
            return kind == integer ? whole > other.whole : number > other.number;
        // An integer and a real compare by value; a long double holds every 64-bit integer.
        const auto exact = [](const EngineValue& v) {
            return v.kind == integer ? static_cast<long double>(v.whole) : static_cast<long double>(v.number);
        };
        return exact(*this) > exact(other);
    }
    default:
        // Text and blobs compare byte by byte, and a prefix comes before the longer value, as in
        // SQLite's default collation.
        return *bytes > *other.bytes;
    }
}

// Used to bind a figure into the statement of finish(); keeping the kind matters there, because
// the JSON text written depends on it.
QVariant EngineValue::toVariant() const
{
    switch (kind) {
    case integer:
        return whole;
    case real:
        return number;
    case text:
        return QString::fromUtf8(*bytes);
    case blob:
        return *bytes;
    default:
        return {};
    }
}

namespace {

// Column positions in the rows handed to add(), so the order here has to match the select list
// that produces them.
enum Column {
    dayKey,
    productIdColumn,
    baseUnitColumn,
    pkgColumn,
    statesColumn,
    measuresColumn,
    unitColumn,
    usedColumn
};
constexpr int rowColumn = usedColumn + 1;

void keepLarger(EngineValue& best, const EngineValue& candidate)
{
    // MAX keeps the first of equal values.
    if (candidate > best)
        best = candidate;
}

// The same value of the same type, as the engine would give it back.
bool sameValue(const EngineValue& a, const EngineValue& b)
{
    // The kind has to be tested as well: integer 1 and real 1.0 are neither greater than the
    // other, yet plainInteger() accepts the first and not the second.
    return a.kind == b.kind && !(a > b) && !(b > a);
}

// A measure read here exactly as the engine reads it: a subnormal one it may round otherwise.
bool readsAlike(double measure)
{
    // isnormal is false for infinities and NaN too, so a measure that overflowed also sends its
    // row to the engine.
    return measure == 0.0 || std::isnormal(measure);
}

// The figures read straight when they are plain numbers, as their JSON text would read back:
// NULL is 0 for the reals; an integer figure is an integer in int's range. Anything else is
// decoded from the engine's JSON, as it always was.
std::optional<double> plainReal(const EngineValue& v)
{
    if (v.kind == EngineValue::null)
        return 0.0;
    if (v.kind == EngineValue::integer)
        return double(v.whole);
    // Written with 15 digits, the largest reals read back beyond a double's range.
    if (v.kind == EngineValue::real && std::fabs(v.number) < 1e308)
        return v.number;
    return std::nullopt;
}

std::optional<int> plainInteger(const EngineValue& v)
{
    // A whole-valued real such as 2.0 is not accepted here, nor is NULL; finish() then takes the
    // engine's JSON for that stage.
    if (v.kind == EngineValue::integer && v.whole >= std::numeric_limits<int>::min()
        && v.whole <= std::numeric_limits<int>::max())
        return int(v.whole);
    return std::nullopt;
}

// SUM's answer, or NULL (none) when nothing was summed or the sum is no number.
std::optional<double> sumOf(qint64 measures, double sum, double error)
{
    if (measures == 0)
        return std::nullopt;
    // An overflowing sum spoils the correction: 1e308 added twice gives the sum +inf and the error
    // -inf, and adding those would be NaN. Leaving the error out keeps the infinity.
    const double total = std::isfinite(error) ? sum + error : sum;
    if (std::isnan(total))
        return std::nullopt;
    return total;
}

} // namespace

void StockFoldParts::StageTotal::addMeasure(double measure)
{
    // Kahan-Babuska-Neumaier, step for step as the engine's SUM of reals.
    ++measures;
    const double t = sum + measure;
    // The branch recovers the low bits that the smaller operand lost. Adding 1e16, 1 and -1e16
    // gives the sums 1e16, 1e16 and 0, with the 1 kept in `error`, so sumOf() returns 1 rather
    // than 0.
    error += std::fabs(sum) > std::fabs(measure) ? (sum - t) + measure : (measure - t) + sum;
    sum = t;
}

// Finds or creates the total for a day and product, and leaves m_lastProduct at its index, which
// add() then passes to sum(). Neighbouring rows of the same product and day are answered from the
// remembered id without a lookup.
StockFold::ProductTotal& StockFold::productAt(int day, const sql::Cell& productId)
{
    const QByteArrayView id = productId.textBytes();
    const bool sameProduct = m_lastProduct >= 0 && id == m_lastProductId;
    if (sameProduct && m_products[m_lastProduct].day == day)
        return m_products[m_lastProduct];
    if (!sameProduct) {
        m_lastProductId = id.toByteArray();
        m_lastProductName = QString::fromUtf8(id);
        m_lastProductNumber = int(m_productNumbers.emplace(m_lastProductName, int(m_productNumbers.size())).value());
    }
    // The day fills the upper 32 bits and the product number the lower: day 2 with number 3 gives
    // 0x0000000200000003.
    const quint64 key = quint64(quint32(day)) << 32 | quint32(m_lastProductNumber);
    auto found = m_productAt.constFind(key);
    if (found == m_productAt.cend()) {
        ProductTotal product;
        product.day = day;
        product.productId = m_lastProductName;
        product.productNumber = m_lastProductNumber;
        // -1 means that no piece was met at the stage; finish() leaves such stages out.
        product.stageTotal.fill(-1);
        m_products.push_back(std::move(product));
        found = m_productAt.insert(key, qsizetype(m_products.size()) - 1);
    }
    m_lastProduct = *found;
    return m_products[m_lastProduct];
}

// Stage totals of all products share m_stages and are created at the first piece, with products
// holding indices because the container grows. Use the returned reference before asking for
// another total.
StockFold::StageTotal& StockFold::stageOf(ProductTotal& product, int stage)
{
    qint32& place = product.stageTotal[stage];
    if (place < 0) {
        place = qint32(m_stages.size());
        m_stages.emplace_back();
    }
    return m_stages[place];
}

// Sorts a row into plain, odd or unreadable. Plain means that both arrays were parsed here; odd
// covers whatever this parser declines, and the engine later decides whether that row has readable
// pieces at all.
void StockFold::readPieces(const sql::ResultRow& row, StatusRow& status)
{
    const sql::Cell states = row.cell(statesColumn);
    const bool plainStates = states.type() == sql::Cell::Type::text
        && PieceArrays::plainNumbers(states.textBytes(), m_stagesRead, PieceArrays::PlainNumbers::wholeLiterals);
    // Stages written plainly but out of range make the row unreadable whatever its measures.
    if (plainStates
        && (m_stagesRead.isEmpty() || !std::all_of(m_stagesRead.cbegin(), m_stagesRead.cend(), [](double stage) {
                return stage >= 0 && stage < enumCount<Stages>();
            }))) {
        status.kind = StatusRow::unreadable;
        return;
    }
    const sql::Cell measures = row.cell(measuresColumn);
    // Measures are not parsed unless the stages were plain, so m_measuresRead may still hold an
    // earlier row's values; nothing may use it for an odd row.
    const bool plainMeasures = plainStates && measures.type() == sql::Cell::Type::text
        && PieceArrays::plainNumbers(measures.textBytes(), m_measuresRead)
        && std::all_of(m_measuresRead.cbegin(), m_measuresRead.cend(), readsAlike);
    status.kind = plainMeasures ? StatusRow::plain : StatusRow::odd;
    if (!plainMeasures)
        return;
    status.stageCount = qint32(m_stagesRead.size());
    status.measureCount = qint32(m_measuresRead.size());
    // The reused row is summed straight from the two read buffers before the next row overwrites
    // them, so it needs no copy.
    if (&status == &m_row)
        return;
    // Stages and measures are stored back to back. Three stages and three measures added at size
    // 10 give `pieces` 10, stages at 10 to 12 and measures at 13 to 15.
    status.pieces = qint32(m_pieceValues.size());
    m_pieceValues.insert(m_pieceValues.end(), m_stagesRead.cbegin(), m_stagesRead.cend());
    m_pieceValues.insert(m_pieceValues.end(), m_measuresRead.cbegin(), m_measuresRead.cend());
}

// Returns the parsed row with its place in m_rows, or place -1 for the single reused row. With
// repeating rows the rowid is looked up first, so a row is parsed once; unreadable rows are kept
// too and are recognised when they come again.
std::pair<const StockFold::StatusRow*, qint32> StockFold::statusOf(const sql::ResultRow& row)
{
    StatusRow* status = &m_row;
    qint32 place = -1;
    if (m_rowsRepeat) {
        const qint64 rowid = row.integer(rowColumn);
        if (const auto kept = m_rowAt.constFind(rowid); kept != m_rowAt.cend())
            return {&m_rows[std::size_t(*kept)], *kept};
        place = qint32(m_rows.size());
        m_rowAt.insert(rowid, place);
        status = &m_rows.emplace_back();
        status->rowid = rowid;
    }
    readPieces(row, *status);
    if (status->kind == StatusRow::unreadable)
        return {status, place};
    status->unit = EngineValue::of(row.cell(unitColumn), m_oddValues);
    status->used = EngineValue::of(row.cell(usedColumn), m_oddValues);
    // The engine reads an odd row's pieces again by its rowid.
    if (place < 0 && status->kind == StatusRow::odd)
        status->rowid = row.integer(rowColumn);
    return {status, place};
}

void StockFold::add(const sql::ResultRow& row)
{
    const auto [status, place] = statusOf(row);
    if (status->kind == StatusRow::unreadable)
        return;
    ProductTotal& product = productAt(int(row.integer(dayKey)), row.cell(productIdColumn));
    // These come from the joined columns of the row and are kept as a MAX over the product's rows,
    // including rows whose pieces are still to be read by the engine.
    keepLarger(product.baseUnit, EngineValue::of(row.cell(baseUnitColumn), m_oddValues));
    keepLarger(product.pkgMultiplier, EngineValue::of(row.cell(pkgColumn), m_oddValues));
    if (place < 0) {
        sum(m_lastProduct, *status);
        return;
    }
    // Kept rows are summed once all are read, when it is known which cut-offs repeat others.
    const qint32 link = qint32(m_links.size());
    // The rows of a product form a linked list inside the shared m_links. For rows of products A,
    // B, A the links are 0, 1, 2: A starts at 0, link 0 points to 2, and B consists of link 1.
    m_links.push_back({place});
    if (product.lastRow < 0)
        product.firstRow = link;
    else
        m_links[product.lastRow].next = link;
    product.lastRow = link;
    ++product.rowCount;
}

// Adds one row to the product total at index `at`. An odd row is merely queued with its unit and
// used amount, so readOddRows() has to run after the last call.
void StockFold::sum(qsizetype at, const StatusRow& row)
{
    if (row.kind == StatusRow::odd) {
        m_oddRows.append({at, row.rowid, row.unit, row.used});
        return;
    }
    ProductTotal& product = m_products[at];
    // The row being read has its arrays where they were read.
    const bool kept = &row != &m_row;
    const double* const stages = kept ? m_pieceValues.data() + row.pieces : m_stagesRead.constData();
    const double* const measures = kept ? stages + row.stageCount : m_measuresRead.constData();
    quint32 stagesSeen = 0;
    for (qint32 piece = 0; piece < row.stageCount; ++piece) {
        const int stage = int(stages[piece]);
        StageTotal& total = stageOf(product, stage);
        // A piece without a measure still creates its stage total and counts for unit and used,
        // but adds nothing to the sum. Measures beyond the last stage are ignored.
        if (piece < row.measureCount)
            total.addMeasure(measures[piece]);
        // One bit per stage, which requires at most 32 stages. Stages 1, 1, 3 set the bits 1010,
        // so the loop below visits stages 1 and 3 once each.
        stagesSeen |= 1u << stage;
    }
    // The row's `unit` and `used` count once at each of its stages.
    for (int stage = 0; stagesSeen != 0; ++stage, stagesSeen >>= 1) {
        if (stagesSeen & 1u) {
            StageTotal& total = m_stages[product.stageTotal[stage]];
            keepLarger(total.unit, row.unit);
            keepLarger(total.used, row.used);
        }
    }
}

// Compares the kept rows by place, in the order they were added. The same rows in another order
// count as different, which costs a second summing but gives no wrong figures.
bool StockFold::sameRows(const ProductTotal& a, const ProductTotal& b) const
{
    if (a.rowCount != b.rowCount || !sameValue(a.baseUnit, b.baseUnit) || !sameValue(a.pkgMultiplier, b.pkgMultiplier))
        return false;
    // Testing `x` alone is enough, since equal row counts make both lists end together.
    for (qint32 x = a.firstRow, y = b.firstRow; x >= 0; x = m_links[x].next, y = m_links[y].next) {
        if (m_links[x].row != m_links[y].row)
            return false;
    }
    return true;
}

void StockFold::sumKeptRows()
{
    // Each product's latest total, by product number.
    std::vector<qsizetype> latest(std::size_t(m_productNumbers.size()), -1);
    for (qsizetype at = 0; at < qsizetype(m_products.size()); ++at) {
        ProductTotal& product = m_products[at];
        qsizetype& previous = latest[std::size_t(product.productNumber)];
        if (previous >= 0 && sameRows(m_products[previous], product)) {
            // Points at the total that was really summed, so no chains arise: if totals 0, 4 and 8
            // hold the same rows, 4 refers to 0, and 8, compared with 4, takes over 0 as well.
            const qsizetype first = m_products[previous].sameAs;
            product.sameAs = first >= 0 ? first : previous;
        } else {
            for (qint32 link = product.firstRow; link >= 0; link = m_links[link].next)
                sum(at, m_rows[std::size_t(m_links[link].row)]);
        }
        // A repeat becomes the next one's comparison partner too; its rows stay linked even though
        // they were not summed.
        previous = at;
    }
}

// The pieces of the rows not read here, as the engine reads them: a row it cannot read gives
// none. False when the engine failed (printed).
bool StockFold::readOddRows()
{
    // An unreadable row is replaced by an empty array, so it yields no pieces instead of failing
    // the statement. The measure is fetched by the piece's index and is NULL when there is none.
    const QString sql =
        QStringLiteral("SELECT piece.value, CAST(json_extract(s.unit_value, '$[' || piece.key || ']') AS FLOAT)"
                       " FROM inventory_status_info AS s, json_each(CASE WHEN %1 THEN s.states_map ELSE '[]' END)"
                       " AS piece WHERE s.rowid = ?")
            .arg(readablePieces(QStringLiteral("s")));
    try {
        for (const OddRow& odd : std::as_const(m_oddRows)) {
            m_connection.readEach(sql, {odd.rowid}, [&](const sql::ResultRow& piece) {
                // The stage can index the totals directly because the condition in the statement
                // admits only integers from 0 up to the number of stages.
                StageTotal& total = stageOf(m_products[odd.product], int(piece.integer(0)));
                if (!piece.isNull(1))
                    total.addMeasure(piece.real(1));
                // Repeated for each piece of the row, which changes nothing because just the
                // largest value is kept.
                keepLarger(total.unit, odd.unit);
                keepLarger(total.used, odd.used);
            });
        }
    } catch (const std::exception& error) {
        qCWarning(lcDatabase).noquote() << "The stock statistics could not be computed:" << error.what();
        return false;
    }
    return true;
}

// Completes the sums and builds the rows, or returns nullopt when the engine fails. Call it once:
// a second call would add the kept and odd rows to the totals again.
std::optional<QList<StockRow>> StockFold::finish()
{
    // This has to precede readOddRows(), because summing the kept rows is what queues the odd ones
    // among them.
    if (m_rowsRepeat)
        sumKeptRows();
    if (!readOddRows())
        return std::nullopt;
    QList<StockRow> result;
    result.reserve(qsizetype(m_products.size()));
    // The row of each total in the result (-1: none), and the rows that repeat an earlier one's
    // figures, given them once those are complete.
    std::vector<qsizetype> resultAt(m_products.size(), -1);
    QList<std::pair<qsizetype, qsizetype>> repeats;
    // Figures that are no plain numbers, in the engine's JSON: decoded once the engine has
    // written them all, as a failing statement gave no figures at all.
    struct Encoded {
        qsizetype row;
        QString json;
    };
    QList<Encoded> encoded;
    try {
        for (qsizetype at = 0; at < qsizetype(m_products.size()); ++at) {
            const ProductTotal& product = m_products[at];
            if (product.sameAs >= 0) {
                // The referenced total has a smaller index, so its place is already known; -1
                // means it had no pieces, and then the repeat gets no row either.
                if (resultAt[product.sameAs] >= 0) {
                    repeats.append({result.size(), resultAt[product.sameAs]});
                    result.append({product.day, product.productId, {}});
                }
                continue;
            }
            // Happens when a product had nothing but rows that the engine found unreadable or
            // without pieces.
            if (std::all_of(product.stageTotal.cbegin(), product.stageTotal.cend(), [](qint32 t) { return t < 0; }))
                continue;
            resultAt[at] = result.size();
            StockRow row{product.day, product.productId, {}};
            const std::optional<int> baseUnit = plainInteger(product.baseUnit);
            const std::optional<int> pkgMultiplier = plainInteger(product.pkgMultiplier);
            for (int stage = 0; stage < enumCount<Stages>(); ++stage) {
                if (product.stageTotal[stage] < 0)
                    continue;
                const StageTotal& total = m_stages[product.stageTotal[stage]];
                const std::optional<double> sum = sumOf(total.measures, total.sum, total.error);
                // Without a sum the count becomes 0, as plainReal() reads NULL.
                const std::optional<double> count =
                    plainReal(sum ? EngineValue{EngineValue::real, 0, *sum, nullptr} : EngineValue{});
                const std::optional<double> used = plainReal(total.used);
                const std::optional<int> unit = plainInteger(total.unit);
                if (count && used && unit && baseUnit && pkgMultiplier) {
                    // Stages are visited in ascending order, so the end of the map is the right
                    // hint for the insertion.
                    row.stats.stats.insert(row.stats.stats.cend(), Stages(stage),
                                           {*count, *used, *unit, *baseUnit, *pkgMultiplier});
                    continue;
                }
                const QVariant json = m_connection.queryValue(
                    QStringLiteral("SELECT json_object(?, json_object('count', ?, 'used', ?, 'unit', ?, 'base_unit', ?,"
                                   " 'pkg_multiplier', ?))"),
                    {QString::number(stage), sum ? QVariant(*sum) : QVariant(), total.used.toVariant(),
                     total.unit.toVariant(), product.baseUnit.toVariant(), product.pkgMultiplier.toVariant()});
                // The row is appended after this loop, so the current size is the index it will
                // get.
                encoded.append({result.size(), json.toString()});
            }
            result.append(std::move(row));
        }
    } catch (const std::exception& error) {
        qCWarning(lcDatabase).noquote() << "The stock statistics could not be computed:" << error.what();
        return std::nullopt;
    }
    // Decoding lies outside the try block: a figure that ProductStats refuses, such as a NULL
    // unit, leaves finish() as std::invalid_argument and not as nullopt.
    for (const Encoded& figure : std::as_const(encoded))
        result[figure.row].stats.stats.insert(ProductStagesStats::fromJsonText(figure.json).stats);
    // Copied last, because the source row may have received some of its stages from the decoded
    // JSON just above.
    for (const auto& [row, from] : std::as_const(repeats))
        result[row].stats = result[from].stats;
    return result;
}
