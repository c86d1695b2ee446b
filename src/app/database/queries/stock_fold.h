#pragma once

#include "app/database/queries/product_stats.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace sql {
class Connection;
class Cell;
class ResultRow;
} // namespace sql

// Whether the status row `alias` holds piece arrays a statistic can read: stage indices and an
// array of measures. A row stored otherwise (by a foreign writer) is left out alone instead of
// failing the statement, and so the figures, of every product.
QString readablePieces(const QString& alias);

// One value as the engine holds it, ordered as the engine's MAX orders values: NULL first, then
// numbers by value, then text, then blobs, each of those two by its bytes.
struct EngineValue {
    enum Kind { null, integer, real, text, blob };
    Kind kind = null;
    qint64 whole = 0;
    double number = 0.0;
    const QByteArray* bytes = nullptr; // text in UTF-8, or the blob, kept in `store`

    static EngineValue of(const sql::Cell& value, std::deque<QByteArray>& store);
    bool operator>(const EngineValue& other) const;
    // Bound as a parameter, it is the value again.
    QVariant toVariant() const;
};

// The stock of one product at one cut-off.
struct StockRow {
    int day = 0;
    QString productId;
    ProductStagesStats stats;
};

// What StockFold keeps while it sums.
namespace StockFoldParts {

struct StageTotal {
    qint64 measures = 0; // the measures summed so far; none gives 0
    double sum = 0.0;
    double error = 0.0; // the compensation of the sum
    EngineValue unit;
    EngineValue used;

    void addMeasure(double measure);
};
struct ProductTotal {
    int day = 0;
    QString productId;
    int productNumber = 0;
    EngineValue baseUnit;
    EngineValue pkgMultiplier;
    std::array<qint32, enumCount<Stages>()> stageTotal; // the place of the stage's total; -1: none
    static_assert(enumCount<Stages>() <= 32, "a row's stages are noted in 32 bits");
    // When rows repeat: the rows read at this cut-off, in their order (first and last link, -1
    // for none), and the earlier total of the product that read the very same rows, if any.
    qint32 firstRow = -1;
    qint32 lastRow = -1;
    qint32 rowCount = 0;
    qsizetype sameAs = -1;
};
// A newest row as it is summed: its piece arrays as read here (plain arrays, none the statistics
// can read, or arrays left to the engine) and its own columns.
struct StatusRow {
    enum Kind { plain, unreadable, odd };
    Kind kind = plain;
    // Plain arrays lie in the fold's piece values: the stage indices from `pieces`, the measures
    // after them.
    qint32 pieces = 0;
    qint32 stageCount = 0;
    qint32 measureCount = 0;
    EngineValue unit;
    EngineValue used;
    qint64 rowid = 0;
};
// One row read at one cut-off, linked to the next row of its total.
struct RowLink {
    qint32 row;
    qint32 next = -1;
};
struct OddRow {
    qsizetype product;
    qint64 rowid;
    EngineValue unit;
    EngineValue used;
};

} // namespace StockFoldParts

// The stock per (cut-off, product, stage) from the newest status row of each batch, as the
// engine would give it: each piece's measure summed per stage as SUM sums reals (compensated,
// a missing measure skipped), `unit` and `used` and the product's columns the largest by MAX's
// order. Plain piece arrays are read here; a row holding anything else has its pieces read by the
// engine (`readablePieces`, CAST AS FLOAT), and a figure that is no plain number (text, a blob,
// an infinite sum) is decoded as the engine writes it in JSON, so every stored row gives what
// the statement summing in SQL gave.
class StockFold {
public:
    // `rowsRepeat`: a row may come once per cut-off, so each is read once and kept, and a
    // product whose rows at a cut-off are those of its previous one is summed once for both.
    StockFold(sql::Connection& c, bool rowsRepeat) : m_connection(c), m_rowsRepeat(rowsRepeat) {}

    // One newest row, its columns in this order: day_key, product_id, base_unit,
    // pkg_multiplier, states_map, unit_value, unit, used, row (its rowid).
    void add(const sql::ResultRow& row);
    // The figures per cut-off and product; a product without pieces at a cut-off has none.
    // Nothing when the engine fails on a row or a figure (printed); a figure that does not decode
    // fails with std::invalid_argument.
    std::optional<QList<StockRow>> finish();

private:
    using StageTotal = StockFoldParts::StageTotal;
    using ProductTotal = StockFoldParts::ProductTotal;
    using OddRow = StockFoldParts::OddRow;
    using StatusRow = StockFoldParts::StatusRow;
    using RowLink = StockFoldParts::RowLink;

    ProductTotal& productAt(int day, const sql::Cell& productId);
    StageTotal& stageOf(ProductTotal& product, int stage);
    // The row read, and its place among the kept rows (-1 when rows are not kept).
    std::pair<const StatusRow*, qint32> statusOf(const sql::ResultRow& row);
    void readPieces(const sql::ResultRow& row, StatusRow& status);
    void sum(qsizetype product, const StatusRow& row);
    bool sameRows(const ProductTotal& a, const ProductTotal& b) const;
    void sumKeptRows();
    bool readOddRows();

    sql::Connection& m_connection;
    const bool m_rowsRepeat;
    // In blocks, never moved: a contiguous array would be moved and, at this size, mapped anew
    // as it grows.
    std::deque<ProductTotal> m_products;
    std::deque<StageTotal> m_stages;
    std::deque<QByteArray> m_oddValues; // the text and blobs of EngineValues
    QHash<QString, int> m_productNumbers;
    QHash<quint64, qsizetype> m_productAt; // by cut-off and product number
    // Rows of one product often come one after another.
    qsizetype m_lastProduct = -1;
    QByteArray m_lastProductId;
    QString m_lastProductName;
    int m_lastProductNumber = -1;
    // The arrays of the row being read, their storage kept, and the plain ones of the rows kept.
    QList<double> m_stagesRead;
    QList<double> m_measuresRead;
    std::vector<double> m_pieceValues;
    StatusRow m_row; // the row being read
    // When rows repeat: each row read once, the place of each by rowid, and the rows of each
    // total.
    std::vector<StatusRow> m_rows;
    QHash<qint64, qint32> m_rowAt;
    std::vector<RowLink> m_links;
    QList<OddRow> m_oddRows;
};
