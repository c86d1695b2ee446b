/*
 * Writes department lists as JSON text and merges two lists that were changed separately from a
 * common base. The merge matches entries by stage alone and settles each stage by comparing the
 * entries of all three lists.
 */
#include "department_lists.h"

#include "platform/core/ordered_json.h"

namespace {

// The department of `stage` in `list`; none when the list does not hold the stage.
std::optional<StageEntry> entryOf(const QList<StageEntry>& list, Stages stage)
{
    for (const StageEntry& entry : list) {
        if (entry.stage == stage)
            return entry;
    }
    return std::nullopt;
}

} // namespace

QString DepartmentLists::toJson(const QList<StageEntry>& entries)
{
    QStringList objects;
    for (const StageEntry& entry : entries)
        objects.append(QStringLiteral("{\"stage\":%1,\"name\":%2}")
                           .arg(enumIndex(entry.stage))
                           .arg(OrderedJson::quote(entry.name)));
    return QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');
}

QList<StageEntry> DepartmentLists::merge(const QList<StageEntry>& base, const QList<StageEntry>& here,
                                         const QList<StageEntry>& there)
{
    if (here == base)
        return there;
    if (there == base || here == there)
        return here;
    QList<StageEntry> merged;
    for (const StageEntry& mine : here) {
        const std::optional<StageEntry> before = entryOf(base, mine.stage);
        const std::optional<StageEntry> theirs = entryOf(there, mine.stage);
        // With base 3:A, 4:B, a rename to 3:C here and to 4:D there gives 3:C, 4:D.
        if (before && !theirs) {
            // Removed there: gone, unless renamed here.
            if (mine != *before)
                merged.append(mine);
        } else if (before && mine == *before) {
            // `theirs` holds a value here, because the branch above took the case without one.
            merged.append(*theirs);
        } else {
            merged.append(mine);
        }
    }
    for (const StageEntry& theirs : there) {
        if (InventoryStages::hasStage(here, theirs.stage))
            continue;
        // Removed here: gone, unless renamed there.
        const std::optional<StageEntry> before = entryOf(base, theirs.stage);
        // Without a base entry the department was added there; with a differing one it was renamed
        // there.
        if (!before || theirs != *before)
            merged.append(theirs);
    }
    return merged;
}
