#pragma once

#include "app/domain/constants.h"

#include <QString>
#include <QVariantList>

namespace sql {
class Connection;
}

// A deletion made here sets a row's sync state to delete, which would forget an edit of the row
// still waiting for upload. The state a row held when this device marked it deleted is noted
// beside it, so that a deletion that does not go after all (withdrawn because a colleague's work
// uses the record, or yielding to a colleague's newer copy of it) gives each of its rows back the
// state it had: an edit made before the deletion and never sent is still sent, and a row that
// was as the server has it waits for nothing. Only states that differ from the server's copy are
// noted; a row marked deleted again keeps its note.
namespace StatesBeforeDeletion {

// Made at every open when missing.
void createTable(sql::Connection& c);

// The row `id` of `table`, held in state `before`, is being marked deleted.
void note(sql::Connection& c, const QString& table, const QString& id, ActionTypes before);

// The rows of `table` that match `where` (a filter with `binds`) and are marked deleted get
// back the state they held before (none when nothing was noted); their notes go. Gives how many.
int undo(sql::Connection& c, const QString& table, const QString& where, const QVariantList& binds);

} // namespace StatesBeforeDeletion
