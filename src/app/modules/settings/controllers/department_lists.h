#pragma once

#include "app/domain/inventory_stage_manager.h"

#include <QList>
#include <QString>

// The stored form of a company's department list and the merge that keeps a change made on
// another device while the manager was open.
namespace DepartmentLists {

// [{"stage":3,"name":"N"},...]: "stage" first, compact; "[]" for none.
QString toJson(const QList<StageEntry>& entries);

// What to store when the list was `opened` at the start, is `edited` now, and is `stored` at
// the moment of saving. Unchanged on one side: the other side wins. Changed on both: the edited
// list, less the departments the other device removed, plus those it added (at the end, unless
// the stage is already there).
QList<StageEntry> merge(const QList<StageEntry>& opened, const QList<StageEntry>& edited,
                        const QList<StageEntry>& stored);

} // namespace DepartmentLists
