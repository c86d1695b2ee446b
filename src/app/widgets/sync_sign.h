#pragma once

#include "app/domain/constants.h"
#include "platform/widgets/table_column.h"

#include <QIcon>

// The sync sign of a row: a green cloud with a tick when nothing waits for upload, a yellow
// clock while a change does.
namespace SyncSign {

QIcon icon(ActionTypes state);
// "Synced" or "Waiting for upload", for tool tips and tests.
QString describe(ActionTypes state);

// A narrow, unsortable first column showing the sign of each row.
template <class Row>
nav::TableColumn<Row> column(std::function<ActionTypes(const Row&)> stateOf)
{
    nav::TableColumn<Row> sign;
    sign.text = [](const Row&) { return QString(); };
    sign.icon = [stateOf](const Row& row) { return icon(stateOf(row)); };
    sign.toolTip = [stateOf](const Row& row) { return describe(stateOf(row)); };
    sign.sortKey = [stateOf](const Row& row) { return QVariant(stateOf(row) == ActionTypes::none ? 0 : 1); };
    sign.alignment = Qt::AlignCenter;
    sign.sortable = false;
    return sign;
}

} // namespace SyncSign
