/*
 * Builds, looks up and converts the nested lists of batches, status ids and piece numbers.
 * Additions pass down level by level, from batch to status to piece list, and each level merges
 * into the entry already there. Parsing uses the same additions, so text with repeated keys ends
 * up merged like entries added in code. Input of the wrong shape ends in std::invalid_argument.
 */
#include "doc_details.h"

#include "platform/core/ordered_entries.h"
#include "platform/core/ordered_json.h"

#include <limits>
#include <stdexcept>

namespace {

using OrderedJson::Value;

[[noreturn]] void malformed(const char* why)
{
    throw std::invalid_argument(std::string("Document details: ") + why);
}

const Value& asObject(const Value& value, const char* what)
{
    if (value.type != Value::Type::object)
        malformed(what);
    return value;
}

// Unlike repeated batch and status keys, which merge, a repeated "batch_seq" within one status
// object counts only with its last value.
QList<int> piecesOf(const Value& status)
{
    const Value* sequence = nullptr;
    for (const auto& [key, value] : asObject(status, "a status entry is not an object").object) {
        if (key == QLatin1String("batch_seq"))
            sequence = &value;
    }
    if (!sequence || sequence->type != Value::Type::array)
        malformed("\"batch_seq\" is not an array");
    QList<int> pieces;
    for (const Value& piece : sequence->array) {
        // The range is checked before the cast below, since converting a double outside int's
        // range is undefined.
        if (!piece.isWholeNumber() || piece.number < std::numeric_limits<int>::min()
            || piece.number > std::numeric_limits<int>::max())
            malformed("a piece number is not a whole number");
        pieces.append(int(piece.number));
    }
    return pieces;
}

} // namespace

void DocDetailsBatchSequence::addBatchSeq(const QList<int>& other)
{
    // A number repeated within `other` is also added once, as the check sees what was just
    // appended: [3,1] with [1,2,2] gives [3,1,2].
    for (int piece : other) {
        if (!batchSeq.contains(piece))
            batchSeq.append(piece);
    }
}

void DocDetailsInventoryStatus::add(const QString& statusId, const QList<int>& pieces)
{
    entryFor(statuses, statusId).addBatchSeq(pieces);
}

void DocDetailsInventoryStatus::addAll(const DocDetailsInventoryStatus& other)
{
    for (const auto& [statusId, sequence] : other.statuses)
        add(statusId, sequence.batchSeq);
}

const DocDetailsBatchSequence* DocDetailsInventoryStatus::find(const QString& statusId) const
{
    return findEntry(statuses, statusId);
}

void DocDetails::add(const QString& batchId, const DocDetailsInventoryStatus& statuses)
{
    entryFor(batches, batchId).addAll(statuses);
}

const DocDetailsInventoryStatus* DocDetails::find(const QString& batchId) const
{
    return findEntry(batches, batchId);
}

QString DocDetails::toJson() const
{
    QString text = QStringLiteral("{");
    // Commas go before each entry but the first, at all three levels. A batch without statuses is
    // still written, as an empty object.
    for (qsizetype b = 0; b < batches.size(); ++b) {
        const auto& [batchId, inventoryStatus] = batches[b];
        text += (b > 0 ? QStringLiteral(",") : QString()) + OrderedJson::quote(batchId) + QStringLiteral(":{");
        for (qsizetype s = 0; s < inventoryStatus.statuses.size(); ++s) {
            const auto& [statusId, sequence] = inventoryStatus.statuses[s];
            text += (s > 0 ? QStringLiteral(",") : QString()) + OrderedJson::quote(statusId)
                + QStringLiteral(":{\"batch_seq\":[");
            for (qsizetype p = 0; p < sequence.batchSeq.size(); ++p)
                text += (p > 0 ? QStringLiteral(",") : QString()) + QString::number(sequence.batchSeq[p]);
            text += QStringLiteral("]}");
        }
        text += QLatin1Char('}');
    }
    return text + QLatin1Char('}');
}

DocDetails DocDetails::fromJson(const QString& json)
{
    DocDetails details;
    for (const auto& [batchId, batch] : OrderedJson::parseObject(json).object) {
        DocDetailsInventoryStatus statuses;
        for (const auto& [statusId, status] : asObject(batch, "a batch entry is not an object").object)
            statuses.add(statusId, piecesOf(status));
        // Batches are added even when they have no statuses, so an empty one survives writing and
        // reading.
        details.add(batchId, statuses);
    }
    return details;
}
