#pragma once

#include "app/utils/inventory_stage_manager.h"

#include <QString>

// Where the drawer's entries lead. The screens behind them come with their own modules; until
// then each opens a page (or dialog) with its title.
namespace DrawerTargets {

void openPage(const QString& title);
void openDialog(const QString& title);
// The stage-move screen "Move Stock to <name>".
void openStageMove(const QString& stageName);
void openBatchUpdate(StageType type);

} // namespace DrawerTargets
