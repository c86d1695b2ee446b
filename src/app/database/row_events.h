#pragma once

#include "app/domain/constants.h"
#include "platform/state/observable.h"

#include <QString>
#include <any>

// Follows one table event in a screen's list of rows keyed by id: a deletion removes the row;
// an upsert carrying the row replaces it in place or, when `appendNew`, adds it at the end.
// Events that carry no row of this type (bulk changes, other tables) change nothing. Returns
// whether the list changed.
template <class R>
bool applyRowEvent(rx::RxList<R>& rows, const QString& id, ListenerEvents event, const std::any& object,
                   bool appendNew = true)
{
    QList<R> list = rows.values();
    if (event == ListenerEvents::delete_) {
        if (list.removeIf([&](const R& row) { return row.id == id; }) == 0)
            return false;
        rows.assign(list);
        return true;
    }
    const auto* written = event == ListenerEvents::upsert ? std::any_cast<R>(&object) : nullptr;
    if (!written)
        return false;
    for (R& row : list)
        if (row.id == written->id) {
            row = *written;
            rows.assign(list);
            return true;
        }
    if (!appendNew)
        return false;
    rows.append(*written);
    return true;
}
