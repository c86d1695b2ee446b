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
    return QStringLiteral("(CASE WHEN json_valid(%1.states_map) AND json_valid(%1.unit_value) THEN"
                          " json_type(%1.states_map) = 'array' AND json_type(%1.unit_value) = 'array'"
                          " AND NOT EXISTS (SELECT 1 FROM json_each(%1.states_map) AS stage"
                          " WHERE stage.type <> 'integer' OR stage.value < 0 OR stage.value >= %2)"
                          " ELSE 0 END)")
        .arg(alias)
        .arg(enumCount<Stages>());
}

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
        return *bytes > *other.bytes;
    }
}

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

// A measure read here exactly as the engine reads it: a subnormal one it may round otherwise.
bool readsAlike(double measure)
{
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
    error += std::fabs(sum) > std::fabs(measure) ? (sum - t) + measure : (measure - t) + sum;
    sum = t;
}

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
    const quint64 key = quint64(quint32(day)) << 32 | quint32(m_lastProductNumber);
    auto found = m_productAt.constFind(key);
    if (found == m_productAt.cend()) {
        ProductTotal product;
        product.day = day;
        product.productId = m_lastProductName;
        product.stageTotal.fill(-1);
        m_products.push_back(std::move(product));
        found = m_productAt.insert(key, qsizetype(m_products.size()) - 1);
    }
    m_lastProduct = *found;
    return m_products[m_lastProduct];
}

StockFold::StageTotal& StockFold::stageOf(ProductTotal& product, int stage)
{
    qint32& place = product.stageTotal[stage];
    if (place < 0) {
        place = qint32(m_stages.size());
        m_stages.emplace_back();
    }
    return m_stages[place];
}

const StockFold::RowPieces& StockFold::piecesOf(const sql::ResultRow& row)
{
    RowPieces* pieces = &m_pieces;
    if (m_rowsRepeat) {
        const auto [kept, fresh] = m_piecesOfRow.try_emplace(row.integer(rowColumn));
        if (!fresh)
            return kept->second;
        pieces = &kept->second;
    }
    const sql::Cell states = row.cell(statesColumn);
    const bool plainStates = states.type() == sql::Cell::Type::text
        && PieceArrays::plainNumbers(states.textBytes(), pieces->stages, PieceArrays::PlainNumbers::wholeLiterals);
    // Stages written plainly but out of range make the row unreadable whatever its measures.
    if (plainStates
        && (pieces->stages.isEmpty() || !std::all_of(pieces->stages.cbegin(), pieces->stages.cend(), [](double stage) {
                return stage >= 0 && stage < enumCount<Stages>();
            }))) {
        pieces->kind = RowPieces::unreadable;
        return *pieces;
    }
    const sql::Cell measures = row.cell(measuresColumn);
    const bool plainMeasures = plainStates && measures.type() == sql::Cell::Type::text
        && PieceArrays::plainNumbers(measures.textBytes(), pieces->measures)
        && std::all_of(pieces->measures.cbegin(), pieces->measures.cend(), readsAlike);
    pieces->kind = plainMeasures ? RowPieces::plain : RowPieces::odd;
    return *pieces;
}

void StockFold::add(const sql::ResultRow& row)
{
    const RowPieces& pieces = piecesOf(row);
    if (pieces.kind == RowPieces::unreadable)
        return;
    ProductTotal& product = productAt(int(row.integer(dayKey)), row.cell(productIdColumn));
    keepLarger(product.baseUnit, EngineValue::of(row.cell(baseUnitColumn), m_oddValues));
    keepLarger(product.pkgMultiplier, EngineValue::of(row.cell(pkgColumn), m_oddValues));
    const EngineValue unit = EngineValue::of(row.cell(unitColumn), m_oddValues);
    const EngineValue used = EngineValue::of(row.cell(usedColumn), m_oddValues);
    if (pieces.kind == RowPieces::odd) {
        m_oddRows.append({m_lastProduct, row.integer(rowColumn), unit, used});
        return;
    }
    quint32 stagesSeen = 0;
    for (qsizetype piece = 0; piece < pieces.stages.size(); ++piece) {
        const int stage = int(pieces.stages[piece]);
        StageTotal& total = stageOf(product, stage);
        if (piece < pieces.measures.size())
            total.addMeasure(pieces.measures[piece]);
        stagesSeen |= 1u << stage;
    }
    // The row's `unit` and `used` count once at each of its stages.
    for (int stage = 0; stagesSeen != 0; ++stage, stagesSeen >>= 1) {
        if (stagesSeen & 1u) {
            StageTotal& total = m_stages[product.stageTotal[stage]];
            keepLarger(total.unit, unit);
            keepLarger(total.used, used);
        }
    }
}

// The pieces of the rows not read here, as the engine reads them: a row it cannot read gives
// none. False when the engine failed (printed).
bool StockFold::readOddRows()
{
    const QString sql =
        QStringLiteral("SELECT piece.value, CAST(json_extract(s.unit_value, '$[' || piece.key || ']') AS FLOAT)"
                       " FROM inventory_status_info AS s, json_each(CASE WHEN %1 THEN s.states_map ELSE '[]' END)"
                       " AS piece WHERE s.rowid = ?")
            .arg(readablePieces(QStringLiteral("s")));
    try {
        for (const OddRow& odd : std::as_const(m_oddRows)) {
            m_connection.readEach(sql, {odd.rowid}, [&](const sql::ResultRow& piece) {
                StageTotal& total = stageOf(m_products[odd.product], int(piece.integer(0)));
                if (!piece.isNull(1))
                    total.addMeasure(piece.real(1));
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

std::optional<QList<StockRow>> StockFold::finish()
{
    if (!readOddRows())
        return std::nullopt;
    QList<StockRow> result;
    // Figures that are no plain numbers, in the engine's JSON: decoded once the engine has
    // written them all, as a failing statement gave no figures at all.
    struct Encoded {
        qsizetype row;
        QString json;
    };
    QList<Encoded> encoded;
    try {
        for (const ProductTotal& product : std::as_const(m_products)) {
            if (std::all_of(product.stageTotal.cbegin(), product.stageTotal.cend(), [](qint32 t) { return t < 0; }))
                continue;
            StockRow row{product.day, product.productId, {}};
            const std::optional<int> baseUnit = plainInteger(product.baseUnit);
            const std::optional<int> pkgMultiplier = plainInteger(product.pkgMultiplier);
            for (int stage = 0; stage < enumCount<Stages>(); ++stage) {
                if (product.stageTotal[stage] < 0)
                    continue;
                const StageTotal& total = m_stages[product.stageTotal[stage]];
                const std::optional<double> sum = sumOf(total.measures, total.sum, total.error);
                const std::optional<double> count =
                    plainReal(sum ? EngineValue{EngineValue::real, 0, *sum, nullptr} : EngineValue{});
                const std::optional<double> used = plainReal(total.used);
                const std::optional<int> unit = plainInteger(total.unit);
                if (count && used && unit && baseUnit && pkgMultiplier) {
                    row.stats.stats.insert(row.stats.stats.cend(), Stages(stage),
                                           {*count, *used, *unit, *baseUnit, *pkgMultiplier});
                    continue;
                }
                const QVariant json = m_connection.queryValue(
                    QStringLiteral("SELECT json_object(?, json_object('count', ?, 'used', ?, 'unit', ?, 'base_unit', ?,"
                                   " 'pkg_multiplier', ?))"),
                    {QString::number(stage), sum ? QVariant(*sum) : QVariant(), total.used.toVariant(),
                     total.unit.toVariant(), product.baseUnit.toVariant(), product.pkgMultiplier.toVariant()});
                encoded.append({result.size(), json.toString()});
            }
            result.append(std::move(row));
        }
    } catch (const std::exception& error) {
        qCWarning(lcDatabase).noquote() << "The stock statistics could not be computed:" << error.what();
        return std::nullopt;
    }
    for (const Encoded& figure : std::as_const(encoded))
        result[figure.row].stats.stats.insert(ProductStagesStats::fromJsonText(figure.json).stats);
    return result;
}
