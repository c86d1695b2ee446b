#pragma once

// Installs the screen of every module behind its typed opener and the settings tiles' hooks, so
// a drawer entry, a tile or a cross-link opens the real screen. Called once at start-up.
void installScreenOpeners();
