#pragma once

#include "app/domain/inventory_stage_manager.h"

#include <QList>
#include <QString>

// The stored form of a company's department list and the merge of two lists changed apart: on
// another device while the manager was open, or on two devices offline.
namespace DepartmentLists {

// [{"stage":3,"name":"N"},...]: "stage" first, compact; "[]" for none.
QString toJson(const QList<StageEntry>& entries);

// The merge of `here` and `there`, each changed apart from `base`, the list both came from. A
// department is its stage, so a change of name is told from a removal and an addition. Unchanged
// on one side: the other side wins. Changed on both: here's list in here's order, each department
// with the change either side made to it (a name changed on both takes here's); a department
// removed on one side is gone unless the other renamed it; those added there come at the end,
// unless here holds the stage already.
QList<StageEntry> merge(const QList<StageEntry>& base, const QList<StageEntry>& here,
                        const QList<StageEntry>& there);

} // namespace DepartmentLists
