/*
 * Holds the fixed rules about stages: how each one looks, which family it belongs to and where a
 * piece may move from it. A move question goes from the stage type to one of two constant tables,
 * then to the list kept under the piece's current stage. Stored department lists take another
 * path: the JSON is decoded, then checked for foreign and repeated stages, and a failure at either
 * step leaves as an exception. The lookup helpers at the end work on lists already decoded.
 */
#include "inventory_stage_manager.h"

#include "platform/core/ordered_entries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Material primary shades.
constexpr quint32 black = 0xFF000000, orange = 0xFFFF9800, red = 0xFFF44336, blue = 0xFF2196F3, green = 0xFF4CAF50,
                  teal = 0xFF009688, lightBlue = 0xFF03A9F4, purple = 0xFF9C27B0, brown = 0xFF795548, grey = 0xFF9E9E9E;

// Plain character pointers keep the table constexpr; the QString is made at each request, and its
// text must stay Latin-1.
struct StageLook {
    const char* displayName;
    const char* icon;
    quint32 color;
};

// Indexed by Stages.
constexpr std::array<StageLook, 20> looks{{
    {"None", "help_outline", black},
    {"Sale Staging", "schedule", orange},
    {"Sale Cancelled", "cancel", red},
    {"Production", "build", blue},
    {"Finish Good", "inventory", green},
    {"Local Finish Good", "store", teal},
    {"Store 1", "store_mall_directory", lightBlue},
    {"Store 2", "store_mall_directory", lightBlue},
    {"Store 3", "store_mall_directory", lightBlue},
    {"Store 4", "store_mall_directory", lightBlue},
    {"Dispatch", "local_shipping", purple},
    {"Sale Rejected", "cancel", red},
    {"Sale Scrap", "delete", brown},
    {"Purchase Staging", "schedule", orange},
    {"Purchase Cancelled", "cancel", red},
    {"Purchase Store", "inventory_2", blue},
    {"Purchase Scrap", "delete", brown},
    {"Purchase Stock Used", "check_circle", grey},
    {"Purchase Return", "undo", red},
    {"Sale Return", "undo", black},
}};
// Checks the number of rows only. Two swapped rows would still compile and give both stages the
// wrong look, so the order has to be kept by hand.
static_assert(looks.size() == EnumNames<Stages>::names.size());

const StageLook& lookOf(Stages stage)
{
    // at() throws std::out_of_range for a value outside the enum instead of reading past the
    // table.
    return looks.at(std::size_t(enumIndex(stage)));
}

using S = Stages;

// The production and store stages, which the sale stages below share as targets.
const QList<Stages> workStages{S::saleProduction, S::saleFG,     S::saleLFG,   S::saleStore1,
                               S::saleStore2,     S::saleStore3, S::saleStore4};

// `key` first, then the work stages other than the key, then `tail`.
QList<Stages> fromWorkStage(Stages key, const QList<Stages>& tail)
{
    // For saleFG with the tail reject, scrap, dispatch this gives saleFG, saleProduction, saleLFG,
    // the four stores and then the tail: ten stages, with saleFG listed once.
    QList<Stages> allowed{key};
    for (Stages stage : workStages) {
        if (stage != key)
            allowed.append(stage);
    }
    return allowed + tail;
}

// Being noreturn, it lets callers use it as a guard: the code after a call may rely on the
// condition having held.
[[noreturn]] void malformed(const QString& why)
{
    throw std::invalid_argument("Stage list: " + why.toStdString());
}

} // namespace

QString StageName::displayName(Stages stage)
{
    return QString::fromLatin1(lookOf(stage).displayName);
}
QString StageName::icon(Stages stage)
{
    return QString::fromLatin1(lookOf(stage).icon);
}
quint32 StageName::color(Stages stage)
{
    return lookOf(stage).color;
}

StageType StageName::typeOf(Stages stage)
{
    // Membership is looked up in the list because the index does not tell the family: saleReturn
    // (19) comes after the purchase stages (13 to 18).
    return saleValues.contains(stage) ? StageType::sales : StageType::purchase;
}

StageEntry StageEntry::of(Stages stage, const QString& name)
{
    // The values are positional and must follow the field order; name and icon are both texts, so
    // swapping them would still compile.
    return StageEntry{stage, name, enumIndex(stage), StageName::icon(stage), StageName::color(stage)};
}

const QList<Stages>* StageTransitions::allowedFrom(Stages from) const
{
    // Null means that the stage is not a key, and both callers below test for it before using the
    // list.
    return findEntry(entries, from);
}

// purchaseUsed is neither a key nor a target here, so no move through this table enters or leaves
// it. Scrapped and returned material can go back to stock only. The sale table below is built from
// workStages, which must stay defined above it: objects in one source file are initialised in the
// order of their definitions.
const StageTransitions InventoryStages::purchaseTransitions{{
    {S::purchaseStaging, {S::purchaseStaging, S::purchaseStock, S::purchaseStagingCancelled}},
    {S::purchaseStock, {S::purchaseStock, S::purchaseScrap, S::purchaseStaging, S::purchaseReturn}},
    {S::purchaseStagingCancelled, {S::purchaseStagingCancelled, S::purchaseStaging}},
    {S::purchaseScrap, {S::purchaseScrap, S::purchaseStock}},
    {S::purchaseReturn, {S::purchaseReturn, S::purchaseStock}},
}};

// Dispatch is reached only from finished goods and the stores; a dispatched piece only returns.
const StageTransitions InventoryStages::saleTransitions{{
    {S::saleStagingCancelled, {S::saleStagingCancelled, S::saleStaging}},
    {S::saleStaging, QList<Stages>{S::saleStaging} + workStages + QList<Stages>{S::saleStagingCancelled}},
    {S::saleProduction, fromWorkStage(S::saleProduction, {S::saleReject, S::saleScrap})},
    {S::saleFG, fromWorkStage(S::saleFG, {S::saleReject, S::saleScrap, S::saleDispatch})},
    {S::saleLFG, fromWorkStage(S::saleLFG, {S::saleReject, S::saleScrap, S::saleDispatch})},
    {S::saleStore1, fromWorkStage(S::saleStore1, {S::saleReject, S::saleScrap, S::saleDispatch})},
    {S::saleStore2, fromWorkStage(S::saleStore2, {S::saleReject, S::saleScrap, S::saleDispatch})},
    {S::saleStore3, fromWorkStage(S::saleStore3, {S::saleReject, S::saleScrap, S::saleDispatch})},
    {S::saleStore4, fromWorkStage(S::saleStore4, {S::saleReject, S::saleScrap, S::saleDispatch})},
    {S::saleReject, QList<Stages>{S::saleReject} + workStages + QList<Stages>{S::saleScrap}},
    {S::saleScrap, QList<Stages>{S::saleScrap} + workStages + QList<Stages>{S::saleReject}},
    {S::saleDispatch, {S::saleDispatch, S::saleReturn}},
    {S::saleReturn, QList<Stages>{S::saleReturn} + workStages + QList<Stages>{S::saleReject, S::saleScrap}},
}};

const StageTransitions& InventoryStages::transitionsFor(StageType type)
{
    return type == StageType::sales ? saleTransitions : purchaseTransitions;
}

bool InventoryStages::canMoveToStage(Stages from, Stages to, StageType type) const
{
    // The type has to fit the stage: saleFG to saleDispatch is allowed for sales but refused for
    // purchase, where saleFG is no key. Staying put counts as a move for a key, since its list
    // begins with itself, while purchaseUsed to purchaseUsed is refused.
    const QList<Stages>* allowed = transitionsFor(type).allowedFrom(from);
    return allowed && allowed->contains(to);
}

Stages InventoryStages::getFirstAllowedStage(Stages stage, StageType type) const
{
    const QList<Stages>* allowed = transitionsFor(type).allowedFrom(stage);
    // first() needs a list that is not empty, which holds because each list begins with its key.
    // Putting another stage in front would change this answer.
    return allowed ? allowed->first() : Stages::none;
}

const QList<Stages>& InventoryStages::getPreDefinedSatageList(StageType type) const
{
    return type == StageType::sales ? StageName::saleValues : StageName::purchaseValues;
}

QList<StageEntry> InventoryStages::stageEntriesFromJson(const std::optional<QString>& json)
{
    // Only an absent preference counts as an empty list; a text that is present but empty goes on
    // to the parser and fails there.
    if (!json)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        malformed(QStringLiteral("not valid JSON (%1)").arg(error.errorString()));
    if (!document.isArray())
        malformed(QStringLiteral("not a JSON array"));

    QList<StageEntry> entries;
    for (const QJsonValue& element : document.array()) {
        if (!element.isObject())
            malformed(QStringLiteral("an element is not an object"));
        const QJsonObject object = element.toObject();
        const QJsonValue stage = object.value(QLatin1String("stage"));
        const double index = stage.toDouble(-1.0);
        // JSON numbers arrive as doubles, so whole values are told apart here: 4 and 4.0 pass, 4.5
        // fails the floor test and 20 the upper bound. These tests must come before the cast to
        // Stages below. Index 0 (none) passes and is refused only by companyListProblem.
        if (!stage.isDouble() || index != std::floor(index) || index < 0 || index >= enumCount<Stages>())
            malformed(QStringLiteral("\"stage\" is not a stage index"));
        const QJsonValue name = object.value(QLatin1String("name"));
        if (!name.isString())
            malformed(QStringLiteral("\"name\" is not a text"));
        entries.append(StageEntry::of(enumFromIndex<Stages>(qint64(index)), name.toString()));
    }
    return entries;
}

std::optional<QString> InventoryStages::companyListProblem(const QList<StageEntry>& entries, StageType type)
{
    // Neither family contains none, so the membership test refuses it along with the other
    // family's stages.
    const QList<Stages>& family = type == StageType::sales ? StageName::saleValues : StageName::purchaseValues;
    QList<Stages> seen;
    for (const StageEntry& entry : entries) {
        if (!family.contains(entry.stage))
            return QStringLiteral("\"%1\" (%2) is not a %3 stage")
                .arg(entry.name, StageName::displayName(entry.stage),
                     type == StageType::sales ? QStringLiteral("sale") : QStringLiteral("purchase"));
        // The message uses the built-in name because the two entries may carry different company
        // names for the same stage. Only the first problem found is reported, and an empty list
        // has none.
        if (seen.contains(entry.stage))
            return QStringLiteral("%1 is listed more than once").arg(StageName::displayName(entry.stage));
        seen.append(entry.stage);
    }
    return std::nullopt;
}

QList<StageEntry> InventoryStages::companyListFromJson(const std::optional<QString>& json, StageType type)
{
    const QList<StageEntry> entries = stageEntriesFromJson(json);
    if (const std::optional<QString> problem = companyListProblem(entries, type))
        malformed(*problem);
    return entries;
}

bool InventoryStages::hasStage(const QList<StageEntry>& entries, Stages stage)
{
    return std::ranges::any_of(entries, [stage](const StageEntry& entry) { return entry.stage == stage; });
}

QString InventoryStages::stageNameIn(const QList<StageEntry>& sale, const QList<StageEntry>& purchase, Stages stage)
{
    for (const QList<StageEntry>* list : {&sale, &purchase}) {
        for (const StageEntry& entry : *list) {
            // Matches on number, whereas hasStage matches on stage; entries must therefore keep
            // the two in step, as StageEntry::of does. A match is returned even when its name is
            // empty.
            if (entry.number == enumIndex(stage))
                return entry.name;
        }
    }
    return StageName::displayName(stage);
}
