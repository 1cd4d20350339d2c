#pragma once

// The game's two screen-transition managers, one per view, made when the
// game module loads; the transitions read the game's current view and
// mission control's state through the link installed here.

// Installs the game's link and makes the managers (nodes of update bucket 3,
// freed with the bucket).
void CreateScreenTransitions();
