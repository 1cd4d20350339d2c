#pragma once

// The links between parts of the game that are built apart: the population
// answering the game flow, the move managers and the brains. The application
// installs them at start-up and removes them at its teardown; tests install
// their own fakes over them.

void InstallGameLinks();
void RemoveGameLinks();
