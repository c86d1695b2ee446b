#pragma once

#include <QList>
#include <QString>
#include <utility>

// The lines of an outward or return document, stored as JSON in its `details`:
//   {"<batch id>":{"<status id>":{"batch_seq":[<piece numbers>]}}}
// Batches and status ids keep the order in which they were added; that order is part of the
// format, so it is written and read by hand (Qt's JSON objects sort their keys).

// The piece numbers that one status row moved.
struct DocDetailsBatchSequence {
    QList<int> batchSeq;

    bool operator==(const DocDetailsBatchSequence&) const = default;

    // The union as an ordered set: this one's numbers first, then `other`'s not yet present.
    void addBatchSeq(const QList<int>& other);
};

// Per status id of one batch, its piece numbers.
struct DocDetailsInventoryStatus {
    QList<std::pair<QString, DocDetailsBatchSequence>> statuses;

    bool operator==(const DocDetailsInventoryStatus&) const = default;

    // Adds the pieces under the status id, merging into an entry already there.
    void add(const QString& statusId, const QList<int>& pieces);
    // Unites the status maps; pieces of a status id already here are merged.
    void addAll(const DocDetailsInventoryStatus& other);
    const DocDetailsBatchSequence* find(const QString& statusId) const;
};

// Per batch id, its status rows.
struct DocDetails {
    QList<std::pair<QString, DocDetailsInventoryStatus>> batches;

    bool operator==(const DocDetails&) const = default;

    // Adds the status rows of a batch, merging into an entry already there.
    void add(const QString& batchId, const DocDetailsInventoryStatus& statuses);
    const DocDetailsInventoryStatus* find(const QString& batchId) const;

    // Compact JSON in entry order.
    QString toJson() const;
    // Any JSON form of the above, entries in text order (a repeated key merges). Other keys beside
    // "batch_seq" are ignored; anything else fails with std::invalid_argument.
    static DocDetails fromJson(const QString& json);
};
