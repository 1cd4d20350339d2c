#pragma once

// The links between parts of the game that are built apart: the population
// answering the game flow, the move managers, the brains and the HUD's
// dancer cues, and the loaded song's beats answering the dance code. The application installs them at start-up and removes them
// at its teardown (with the model manager's slots and caches); tests install
// their own fakes over them.

void InstallGameLinks();
void RemoveGameLinks();
