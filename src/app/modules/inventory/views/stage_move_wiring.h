#pragma once

#include "platform/navigation/navigator.h"

#include <QString>

#include <functional>

struct StageMoveHooks;
class QLineEdit;
class QWidget;

// The page's side of the screens that move pieces between stages.
namespace StageMoveWiring {

// Fills the controller's hooks for `page`: the page leaves once the current event is done, the
// unsynced limit shows its dialog, the material batches are asked in a dialog over the page.
void installHooks(StageMoveHooks& hooks, QWidget* page);

// A code is committed when the scanner field gives up the focus or Enter is pressed; the field
// is emptied at once, so that a fast scanner's next code starts in an empty field.
// The question asked before a screen with `rows` scanned and not saved is left; none without rows.
std::optional<nav::LeaveCheck::Question> leaveQuestion(qsizetype rows);

void commitCodes(QLineEdit* scanner, std::function<void(const QString& code)> commit);

} // namespace StageMoveWiring
