#pragma once

#include "platform/state/bound_task.h"

namespace nav {

// Who asks for something at this moment, as the owner of the answer: the modal dialog in front
// while it stays open, else the navigator's top page while it stays on the stack. A dialog
// closed by Escape, or a page replaced through the drawer, has gone: an answer for it is
// dropped instead of coming up over what the user moved on to. With neither, nothing can go:
// always there.
rx::Owner askingScreen();

} // namespace nav
