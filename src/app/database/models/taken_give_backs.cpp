#include "taken_give_backs.h"

#include "app/database/models/status_row_fold.h"
#include "app/database/models/status_row_order.h"
#include "app/database/queries/reverse_bom.h"
#include "app/database/schema/inventory_status_info.h"
#include "app/database/sync_state.h"
#include "app/domain/inventory_records/status_row_change.h"
#include "platform/sql/connection.h"

#include <optional>

using Row = inventory_status_info;

namespace TakenGiveBacks {

namespace {

// The give-back `id` goes: never sent, or kept on this device only, it is removed; otherwise it
// waits to be sent deleted.
void take(sql::Connection& c, const QString& id, Taking taking)
{
    if (taking == Taking::hereOnly)
        SyncState::removeById<Row>(c, id);
    else
        SyncState::markDeleted<Row>(c, id);
}

// Taken give-backs a pull brought back, taken again as they were. The few taken give-backs lead
// (CROSS JOIN keeps that order): left to itself the engine may walk every status row instead.
void takeAgain(sql::Connection& c, Result& result)
{
    for (const sql::SqlRow& row : c.query(QStringLiteral(
             "SELECT s.id, s.inventory_id, t.here_only FROM taken_give_backs t CROSS JOIN inventory_status_info s ON "
             "s.id = t.give_back WHERE s.action < 3"))) {
        take(c, row.value(0).toString(), row.value(2).toBool() ? Taking::hereOnly : Taking::everywhere);
        result.batches.insert(row.value(1).toString());
    }
}

// The consumptions not yet taken back of the standing productions: those whose deletion this
// device refused (KeptDeletions notes each), and those of the batches of `withdrawn`.
// Consumption id -> its material batch.
QHash<QString, QString> consumptionsOfStanding(sql::Connection& c, const QStringList& withdrawn)
{
    QStringList marks;
    for (qsizetype i = 0; i < withdrawn.size(); ++i)
        marks << QStringLiteral("?");
    const QString fromWithdrawn = withdrawn.isEmpty()
        ? QString()
        : QStringLiteral(" UNION SELECT s.id FROM inventory_info b JOIN inventory_status_info s ON s.inventory_id = "
                         "b.id WHERE b.inventory_doc_id IN (%1) AND s.id = s.parent_status_id")
              .arg(marks.join(QLatin1Char(',')));
    QHash<QString, QString> consumptions;
    for (const sql::SqlRow& row : c.query(
             QStringLiteral("WITH standing (id) AS (SELECT id FROM kept_deletions WHERE collection = "
                            "'inventory_status_info'%1) SELECT m.id, m.inventory_id FROM standing JOIN "
                            "inventory_status_info p ON p.id = standing.id AND p.id = p.parent_status_id AND "
                            "p.action < 3 JOIN inventory_status_info m ON m.parent_status_id = p.id AND "
                            "m.parent_status_id <> m.id AND m.inventory_id <> p.inventory_id AND m.action < 3 "
                            "WHERE m.id NOT IN (SELECT consumption FROM taken_give_backs)")
                 .arg(fromWithdrawn),
             QVariantList(withdrawn.cbegin(), withdrawn.cend())))
        consumptions.insert(row.value(0).toString(), row.value(1).toString());
    return consumptions;
}

struct Placed {
    qsizetype at = 0; // in the batch's history
    QString id;
    StatusRowChange change;
    // Of a consumption: what it took as the fold reads it, which a consumption left short by
    // another's holds and its give-back returns; `change` is what it asked for.
    StatusRowChange taken;
    bool unsent = false; // made here and not yet sent
};

// What the give-backs of one material batch are matched to.
struct Matches {
    QHash<QString, QString> kept; // consumption id -> the give-back its standing production takes back
    QStringList surplus; // give-backs made here, not yet sent, that no consumption needs
};

// The material batch's give-backs matched to the standing consumptions among `standing`, oldest
// first, and those made here that are left over.
//
// Two devices that both delete a production document each give back every consumption they knew
// of it: one consumption, two give-backs. A consumption whose production is gone is balanced by a
// give-back the server holds first, whichever device made it, and only then by one made here and
// not yet sent; a give-back made here that balances nothing is surplus and never goes. Every
// device, and one syncing from nothing, then holds one give-back per consumption.
Matches matchesOn(sql::Connection& c, const QString& material,
                                  const QHash<QString, QString>& standing)
{
    const QList<Row> history = c.select<Row>(QStringLiteral("\"inventory_id\" = ? AND ") + SyncState::live
                                                 + QStringLiteral(" ORDER BY ") + StatusRowOrder::oldestFirst(),
                                             {material});
    const QList<StatusRowFold::Folded> folded = StatusRowFold::fold(history);
    QList<Placed> giveBacks;
    QList<Placed> balanced; // consumptions whose production is gone for good
    QList<Placed> kept;
    for (qsizetype at = 0; at < history.size(); ++at) {
        const Row& row = history.at(at);
        const std::optional<StatusRowChange> change = StatusRowChange::fromJson(row.madeChange);
        if (!change)
            continue;
        const Placed placed{at, row.id, *change, folded.at(at).readAsChange ? folded.at(at).cameTo : *change,
                            row.action == enumIndex(ActionTypes::create)};
        if (row.id == row.parentStatusId) {
            if (row.note == ReverseBoM::note)
                giveBacks << placed;
        } else if (standing.contains(row.id)) {
            kept << placed;
        } else if (!c.queryValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM inventory_status_info WHERE id = ? AND ")
                                     + SyncState::live + QLatin1Char(')'),
                                 {row.parentStatusId})
                        .toBool()) {
            balanced << placed;
        }
    }
    // A give-back returns what its consumption took as the fold reads it; or what was asked, when
    // the device that made it did not know yet of another's consumption that left this one short.
    QSet<qsizetype> spoken;
    const auto giveBackOf = [&](const Placed& consumption, bool sentOnly) -> std::optional<qsizetype> {
        for (const StatusRowChange* took : {&consumption.taken, &consumption.change})
            for (qsizetype g = 0; g < giveBacks.size(); ++g)
                if (giveBacks.at(g).at > consumption.at && !spoken.contains(g)
                    && !(sentOnly && giveBacks.at(g).unsent) && giveBacks.at(g).change.givesBack(*took)) {
                    spoken.insert(g);
                    return g;
                }
        return std::nullopt;
    };
    QList<Placed> unbalanced;
    for (const Placed& consumption : std::as_const(balanced))
        if (!giveBackOf(consumption, true))
            unbalanced << consumption;
    for (const Placed& consumption : std::as_const(unbalanced))
        giveBackOf(consumption, false);
    Matches matches;
    for (const Placed& consumption : std::as_const(kept))
        if (const std::optional<qsizetype> g = giveBackOf(consumption, false))
            matches.kept.insert(consumption.id, giveBacks.at(*g).id);
    for (qsizetype g = 0; g < giveBacks.size(); ++g)
        if (giveBacks.at(g).unsent && !spoken.contains(g))
            matches.surplus << giveBacks.at(g).id;
    return matches;
}

// The material batches that hold a give-back made here and not yet sent. Asked after every pulled
// page: the term `action > 0` lets the engine read the small index of waiting rows alone
// (ServerSeen::indexWaitingRows) rather than every status row of the store.
QSet<QString> withUnsentGiveBacks(sql::Connection& c)
{
    QSet<QString> materials;
    for (const sql::SqlRow& row :
         c.query(QStringLiteral("SELECT DISTINCT inventory_id FROM inventory_status_info WHERE action > 0 AND "
                                "action = ? AND id = parent_status_id AND note = ?"),
                 {enumIndex(ActionTypes::create), ReverseBoM::note}))
        materials.insert(row.value(0).toString());
    return materials;
}

} // namespace

void createTable(sql::Connection& c)
{
    c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS taken_give_backs (give_back TEXT PRIMARY KEY, consumption "
                             "TEXT NOT NULL UNIQUE, here_only INTEGER NOT NULL) WITHOUT ROWID"));
    // A production's consumptions are found by their parent; only those rows are indexed.
    c.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS status_consumption_parent ON inventory_status_info "
                             "(parent_status_id) WHERE parent_status_id <> id"));
}

Result takeBack(sql::Connection& c, const QStringList& withdrawn, Taking taking)
{
    Result result;
    QSet<QString> materials = withUnsentGiveBacks(c);
    if (withdrawn.isEmpty() && materials.isEmpty()
        && !c.queryValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM kept_deletions WHERE collection = "
                                        "'inventory_status_info') OR EXISTS (SELECT 1 FROM taken_give_backs)"))
                .toBool())
        return result;
    takeAgain(c, result);
    const QHash<QString, QString> standing = consumptionsOfStanding(c, withdrawn);
    for (const QString& material : standing)
        materials.insert(material);
    for (const QString& material : std::as_const(materials)) {
        const Matches matches = matchesOn(c, material, standing);
        for (auto match = matches.kept.cbegin(); match != matches.kept.cend(); ++match) {
            c.execute(QStringLiteral("INSERT INTO taken_give_backs (give_back, consumption, here_only) VALUES (?, ?, ?)"),
                      {match.value(), match.key(), taking == Taking::hereOnly ? 1 : 0});
            take(c, match.value(), taking);
            result.batches.insert(material);
        }
        for (const QString& surplus : matches.surplus) {
            SyncState::removeById<Row>(c, surplus);
            result.batches.insert(material);
        }
    }
    for (const QString& batch : std::as_const(result.batches))
        result.notices += StatusRowFold::refold(c, batch, StatusRowFold::Tell::newNotices).notices;
    return result;
}

} // namespace TakenGiveBacks
