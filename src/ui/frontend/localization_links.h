#pragma once

// Connects the localisation to the services below it that were built before
// it: the back-end data and save layer (iGameDataServices) and the console
// shell's disc-error boxes. Both ask the singleton on every call, so they
// answer as before while no cLocalization exists.

// Installs both links; what else the previously installed game-data
// services answered (outfits, script calls, input levels) stays theirs. A
// service installed later with SetGameDataServices takes over every call,
// so the owners of those calls install theirs first.
void InstallLocalizationLinks();
// Restores the game-data services that were in place before the install.
void RemoveLocalizationLinks();
