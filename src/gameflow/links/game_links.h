#pragma once

// The links between parts of the game that are built apart: the population
// answering the game flow, the move managers, the brains and the HUD's
// dancer cues, the character controls' and the characters' view of the game,
// the world streaming's load icon and hull unloads, and the loaded song's
// beats answering the dance code. The application installs them at start-up
// and removes them at its teardown (with the model manager's slots and
// caches); tests install their own fakes over them.

void InstallGameLinks();
void RemoveGameLinks();
