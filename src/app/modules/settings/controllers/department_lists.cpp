/*
 * Writes a department list as JSON and merges two edits made from the same starting list. The
 * merge compares both sides with that start to tell an addition from a removal.
 */
#include "department_lists.h"

#include "platform/core/ordered_json.h"

namespace {

// Stage and name must both match, so to the merge a renamed department is one removed and another
// added.
bool sameDepartment(const StageEntry& a, const StageEntry& b)
{
    return a.stage == b.stage && a.name == b.name;
}

bool holds(const QList<StageEntry>& list, const StageEntry& entry)
{
    return std::any_of(list.begin(), list.end(), [&](const StageEntry& e) { return sameDepartment(e, entry); });
}

} // namespace

QString DepartmentLists::toJson(const QList<StageEntry>& entries)
{
    QStringList objects;
    // Assembled by hand because QJsonObject would sort the keys and put "name" first. The name is
    // filled in last, so a "%1" inside it is not replaced.
    for (const StageEntry& entry : entries)
        objects.append(QStringLiteral("{\"stage\":%1,\"name\":%2}")
                           .arg(enumIndex(entry.stage))
                           .arg(OrderedJson::quote(entry.name)));
    return QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');
}

QList<StageEntry> DepartmentLists::merge(const QList<StageEntry>& opened, const QList<StageEntry>& edited,
                                         const QList<StageEntry>& stored)
{
    if (edited == opened)
        return stored;
    if (stored == opened)
        return edited;
    // Example: opened 1 A, 2 B; edited 1 A, 2 B, 3 C; stored 1 A, 4 D. B is dropped as removed
    // there, C stays and D is appended: 1 A, 3 C, 4 D. Had the other side added 3 E, it would be
    // left out because C holds stage 3.
    QList<StageEntry> merged;
    for (const StageEntry& entry : edited) {
        const bool removedThere = holds(opened, entry) && !holds(stored, entry);
        if (!removedThere)
            merged.append(entry);
    }
    for (const StageEntry& entry : stored) {
        if (!holds(opened, entry) && !InventoryStages::hasStage(merged, entry.stage))
            merged.append(entry);
    }
    return merged;
}
