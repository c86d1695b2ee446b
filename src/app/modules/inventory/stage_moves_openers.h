#pragma once

// Installs the screens that move pieces between stages for their requests: the stage-move
// screen (with the Dispatch and Return variants and their header edit) and the batch update.
namespace StageMovesOpeners {
void installOpeners();
} // namespace StageMovesOpeners
