#pragma once

// The game's entry, called by the host program on the game's main thread (OS
// priority 16) with the arguments meant for the game.
int GameMain(int argc, char** argv);
